#pragma once
// Page service modules register their wiring here, each from its own file,
// so the main window wires all of them with one call and no module needs to
// touch the window's code:
//
//   static ServiceRegistrar files([](TfrmMain& w) { registerFileCommands(...); });
namespace brn::host {

class TfrmMain;
using ServiceWiring = void (*)(TfrmMain& window);

struct ServiceRegistrar {
  explicit ServiceRegistrar(ServiceWiring wiring);
};

// Runs every registered wiring once, in registration order.
void WireAllPageServices(TfrmMain& window);

} // namespace brn::host
