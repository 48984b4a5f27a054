// The first configuration access creates voyanta.cfg (its text is compared
// with the template by tst_shell), and reads leave it byte for byte as
// created.
sim.check(voyantaCtrl.getConfValue(5) === "1", "mobile data status reads \"1\"");
var created = sim.readFile("etc/voyanta/voyanta.cfg");
var lines = created.split("\n");
sim.check(lines.length === 30 && lines[29] === "", "29 lines, each ended by a line feed; got " + (lines.length - 1));
sim.check(lines[0] === "[AccountList]" && lines[11] === "" && lines[12] === "[LoginFailInfo]",
          "voyanta.cfg in the template's layout:\n" + created);

sim.check(voyantaCtrl.getConfValue(0) === "-1", "total flow reads \"-1\"");
sim.check(voyantaCtrl.getConfValue(1) === "-1", "current flow reads \"-1\"");
sim.check(voyantaCtrl.getConfValue(4) === "1", "disconnect status reads \"1\"");
sim.check(voyantaCtrl.getConfValue(6) === "", "selector 6 reads an empty text");
sim.check(voyantaCtrl.getConfValue(-1) === "", "selector -1 reads an empty text");
sim.check(sim.readFile("etc/voyanta/voyanta.cfg") === created, "reads left the file as created");
