// The car's clock set far ahead, past January 2038 where a 32-bit time_t
// ends (armhf): the clock never wraps to 1901. Either it moves (a 64-bit
// time_t) and a received message is stored with the new date, or the move is
// refused with a log line and the clock stays where it was.
sim.check(world.signIn("zhangwei"), "signed in");
sim.check(world.clockMovable(), "the car's clock can be moved");
world.setLatencyMs(2);

var before = world.chatTimeText();
var offset = world.clockOffset();
var ahead = 2177452800 - Math.floor(Date.now() / 1000); // to 2039-01-01 00:00:00 UTC
var moved = world.moveClock(ahead);
var now = world.chatTimeText();
if (moved === offset) {
    sim.check(sim.logs().some(function (line) { return line.indexOf("cannot be set past") >= 0; }),
              "the refused move says so: " + sim.logs().slice(-3));
    sim.check(now >= before && now < "20380120", "the clock stays: " + now);
} else {
    sim.check(moved === offset + ahead, "moved by what was asked: " + moved);
    sim.check(now >= "20390101", "the clock is in 2039: " + now);
}

world.push(0, ["10003", "after the move"]);
var rows = [];
sim.check(sim.waitFor(function () {
    rows = sim.sql("select msgdate from msgListTable where content = ?", ["after the move"]);
    return rows.length === 1;
}, 5000), "the message is stored");
sim.check(rows[0][0] >= before && rows[0][0].substr(0, 8) === now.substr(0, 8),
          "stored with the car's date (" + now + "): " + rows[0][0]);
