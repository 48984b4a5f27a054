// world: chat_start_damaged_world.json
// The message database is no database at start: it is kept aside and a new
// one is made. The screens hear it once they listen (startVoyantaApp), once.
sim.check(voyantaCtrl.promptInfo === "", "nothing shown before the screens listen: " + voyantaCtrl.promptInfo);
var prompts = sim.spy(voyantaCtrl, "sigShowPromptInfo");
voyantaCtrl.startVoyantaApp();
sim.check(prompts.count === 1 && voyantaCtrl.promptInfo === "Message database damaged, a new one was made",
          "heard at the start of the service: " + prompts.count + " " + voyantaCtrl.promptInfo);
voyantaCtrl.startVoyantaApp();
sim.check(prompts.count === 1, "told once");
sim.check(sim.logs().some(function (line) { return line.indexOf("is not a database: kept as") >= 0; }),
          "the old file is kept aside");
sim.check(sim.sql("select count(*) from msgListTable")[0][0] === "0", "a fresh database in its place");
