// voyanta-sim: loads libvoyantaCtrl.so as the head unit's HMI host does and
// drives it against the simulated world.
//
//   voyanta-sim --headless --script FILE.js [--world FILE.json] [--root DIR] [--verbose]
//   voyanta-sim [--qml DIR] [--record FILE] ...     (see --help)
//   voyanta-sim --headless --replay FILE [--speed full]
//
// Each phase of the start is a step of SimMain (SimMain.h says what each does).

#include "SimMain.h"

int main(int argc, char** argv)
{
    SimMain sim(argc, argv);
    if (!sim.readOptions() || !sim.checkInputs())
        return sim.exitCode();
    sim.choosePlatform();
    sim.setupLogging();
    if (!sim.prepareRoot())
        return sim.exitCode();
    sim.startApplication();
    if (!sim.prepareStoredData())
        return sim.exitCode();
    // From here on the process ends through SimMain, never by returning.
    sim.preparePluginHost();
    sim.startSession();
    sim.loadPlugin();
    sim.publishController();
    sim.runMode();
}
