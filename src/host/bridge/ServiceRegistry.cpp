/*
 * Keeps one program-wide list of wirings for WireAllPageServices to run.
 */
#include "bridge/ServiceRegistry.h"

#include <vector>

namespace brn::host {
namespace {
// Built on first use, as static registrars elsewhere may run before this file's own statics.
std::vector<ServiceWiring>& wirings() {
  static std::vector<ServiceWiring> list;
  return list;
}
} // namespace

ServiceRegistrar::ServiceRegistrar(ServiceWiring wiring) { wirings().push_back(wiring); }

void WireAllPageServices(TfrmMain& window) {
  for (auto wiring : wirings()) wiring(window);
}

} // namespace brn::host
