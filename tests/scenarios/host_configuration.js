// The first configuration access creates voyanta.cfg from its template, and
// reads leave it byte for byte as created.
var template = [
    "[AccountList]",
    "name0=", "name1=", "name2=", "name3=", "name4=",
    "name5=", "name6=", "name7=", "name8=", "name9=",
    "",
    "[LoginFailInfo]",
    "locktime=19691231000000",
    "failcount=0",
    "[AutoLoginSet]",
    "state=",
    "[MobileData]",
    "mobileDatastatus=1",
    "[InternetUsage]",
    "currentflow=-1",
    "totalflow=-1",
    "[InternetWarning]",
    "warningvalue=-1",
    "[AutoDisconnect]",
    "disconnectvalue=-1",
    "status=1",
    "[NetWorkType]",
    "type=2",
].join("\n") + "\n";

sim.check(voyantaCtrl.getConfValue(5) === "1", "mobile data status reads \"1\"");
var created = sim.readFile("etc/voyanta/voyanta.cfg");
var lines = created.split("\n");
sim.check(lines.length === 30 && lines[29] === "", "29 lines, each ended by a line feed; got " + (lines.length - 1));
sim.check(created === template, "voyanta.cfg is the template:\n" + created);

sim.check(voyantaCtrl.getConfValue(0) === "-1", "total flow reads \"-1\"");
sim.check(voyantaCtrl.getConfValue(1) === "-1", "current flow reads \"-1\"");
sim.check(voyantaCtrl.getConfValue(4) === "1", "disconnect status reads \"1\"");
sim.check(voyantaCtrl.getConfValue(6) === "", "selector 6 reads an empty text");
sim.check(voyantaCtrl.getConfValue(-1) === "", "selector -1 reads an empty text");
sim.check(sim.readFile("etc/voyanta/voyanta.cfg") === created, "reads left the file as created");
