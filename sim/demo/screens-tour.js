// The demo tour for the HMI developer's own screens (--qml DIR --demo): it
// knows nothing of their items, so it acts through the controller and the
// world alone, as the head unit and the service would, and takes a
// screenshot after each step. A folder's own tour.js replaces it.
//
// Runs as the body of a function of (voyantaCtrl, sim, world, gui).

function settle() {
    sim.check(gui.settle(8000), "the service answered everything");
}
function step(name, caption) {
    settle();
    gui.say(caption);
    gui.shot(name, caption);
}

var state = world.worldState();
var account = (state.accounts || [])[0];
sim.check(account, "the world has an account");
var friend = (account.friends || [])[0];

step("start", "The screens as the head unit opens them");

voyantaCtrl.get_hmi_user_name_pswd(account.name, account.password);
sim.check(sim.waitFor(function () { return voyantaCtrl.isAlreadyLogin; }, 8000), account.name + " signs in");
step("signed-in", account.name + " is signed in");

if (friend) {
    var id = String(friend.id);
    world.push(0, [id, "Hello from " + (friend.nick || friend.name)]);
    step("incoming", (friend.nick || friend.name) + " sends a text");

    voyantaCtrl.setCurrentUseId(id);
    voyantaCtrl.currentDialogType = "1";
    voyantaCtrl.setCurrentDialogName(friend.nick || friend.name);
    voyantaCtrl.setCurrentDialogId(id);
    voyantaCtrl.selAutoGroupListforId(id);
    voyantaCtrl.appSendMsgText_Request("On my way");
    step("sent", "The conversation with " + (friend.nick || friend.name) + " after a reply");
}

world.push(12, ["A destination was sent to the car"]);
step("notice", "A send-to-car notice");
gui.shot("window", "The screens and the world's control panel", true);
