// A send-to-car notice makes isMsgReaded false; the navigation side reading
// it (message type 32, from the channel's own thread) makes it true again.
voyantaCtrl.startVoyantaApp();
sim.check(voyantaCtrl.isMsgReaded === true, "isMsgReaded starts true");

var readChanged = sim.spy(voyantaCtrl, "sigIsMsgReadedChanged");
var sendtoCar = sim.spy(voyantaCtrl, "newSendtoCarChanged");
world.push(12, "Send to car: 北京首都国际机场 T3");
sim.check(readChanged.wait(3000), "the notice changes isMsgReaded");
sim.check(voyantaCtrl.isMsgReaded === false, "unread after the notice");
sim.check(sendtoCar.count === 1, "newSendtoCarChanged with the notice");
var items = voyantaCtrl.getNewMsgList();
sim.check(items.length === 1 && items[0].itemtext === "Send to Car" && items[0].itemtype === 5,
          "a Send to Car notification at the front");
sim.check(sim.waitFor(function () {
    return world.requests().some(function (r) {
        return r.call === "app_net_send2car_response" && r.args[0] === "Send to car: 北京首都国际机场 T3";
    });
}, 3000), "the notice is acknowledged to the service: " + JSON.stringify(world.requests()));
// The service's answer to the acknowledgement (30) is only logged, with its result text.
sim.check(sim.waitFor(function () {
    return sim.logs().indexOf("-------------------APP_NET_SEND2CAR_RESPONSE_RESULT-------------------- success") >= 0;
}, 3000), "the answer to the acknowledgement is logged with its text");

world.naviRead();
sim.check(readChanged.wait(3000), "the read notice from navigation changes isMsgReaded");
sim.check(voyantaCtrl.isMsgReaded === true, "read again");
sim.check(sendtoCar.count === 2, "newSendtoCarChanged with the read notice, got " + sendtoCar.count);
