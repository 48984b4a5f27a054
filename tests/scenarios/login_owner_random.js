// world: login_world.json
// Seeded random sequences over three accounts: logins (after a logout or
// straight over the current user), logouts, cleanings (logged in or not) and
// group messages, checked after every step against a model of whose data
// the tables hold. A login of anyone but that user empties them; nothing one
// user received is ever stored while another is logged in.
function count() { return Number(sim.sql("select count(*) from msgListTable")[0][0]); }
var users = [["zhangwei", "Zw-2024-road"], ["anna.schmidt", "Anna!Berlin9"], ["lina", "Lina#7788"]];
var seeds = [7, 2024, 31337];
var steps = 120;

for (var s = 0; s < seeds.length; ++s) {
    var state = seeds[s];
    var random = function (n) { // a small LCG: the same run for the same seed
        state = (state * 1103515245 + 12345) % 2147483648;
        return Math.floor(state / 65536) % n;
    };
    // Start of each seed: nobody logged in, the tables empty and nobody's.
    if (voyantaCtrl.isAlreadyLogin) {
        voyantaCtrl.set_hmi_user_logout();
        sim.settle();
    }
    voyantaCtrl.hmi_clean_user_data();
    var owner = "";
    var loggedIn = "";
    var stored = [];
    for (var i = 0; i < steps; ++i) {
        var where = "seed " + seeds[s] + " step " + i + ": ";
        var action = random(4);
        if (action === 0) {
            var u = users[random(users.length)];
            voyantaCtrl.get_hmi_user_name_pswd(u[0], u[1]);
            sim.settle();
            sim.check(voyantaCtrl.isAlreadyLogin && world.signedInAccount() === u[0], where + u[0] + " logged in");
            sim.check(voyantaCtrl.isLastUser === (owner === u[0]), where + "isLastUser for " + u[0] + ", owner " + owner);
            if (owner !== u[0])
                stored = [];
            owner = u[0];
            loggedIn = u[0];
        } else if (action === 1 && loggedIn !== "") {
            voyantaCtrl.set_hmi_user_logout();
            sim.settle();
            sim.check(!voyantaCtrl.isAlreadyLogin, where + "logged out");
            loggedIn = "";
        } else if (action === 2) {
            voyantaCtrl.hmi_clean_user_data();
            stored = [];
            owner = loggedIn; // what comes next is the logged-in user's
        } else if (loggedIn !== "") {
            var text = "for " + loggedIn + " #" + i;
            world.push(1, ["10005", text, "", "20002"]);
            sim.settle();
            stored.push(text);
        }
        var rows = sim.sql("select content from msgListTable order by rowid").map(function (r) { return r[0]; });
        sim.check(JSON.stringify(rows) === JSON.stringify(stored),
                  where + "stored " + JSON.stringify(rows) + ", expected " + JSON.stringify(stored));
    }
    sim.log("seed " + seeds[s] + ": " + steps + " steps as the model says");
}
