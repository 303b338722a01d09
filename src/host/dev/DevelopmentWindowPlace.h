#pragma once
// The main window's place across the hosts of one development run
// (content/DevelopmentPlace.h): the host that follows an edit of the project
// file opens its window where the previous host's window was.
#include <QRect>

#include <optional>

namespace brn::host {

// Takes the place's descriptor named by dev::kPlaceDescriptorVariable, once,
// at start; the variable is removed in every case and the descriptor is not
// passed on to programs the page starts. `accepted`: a development run was
// taken (a packed program leaves the descriptor alone).
void TakeDevelopmentPlace(bool accepted);

// The outer rectangle the previous window of this run had; none in the
// run's first window and outside a development run.
std::optional<QRect> PreviousDevelopmentPlace();

// The window's outer rectangle now, kept for the next host of the run.
void KeepDevelopmentPlace(const QRect& outer);

} // namespace brn::host
