#pragma once
// The toolkit's own joins to the desktop's buses, bounded. The toolkit joins the session bus
// (for its accessibility bridge and its menus) and the accessibility bus (for the bridge) on the
// window's own thread and waits for each without a bound: a bus whose socket takes the connection
// and never answers, or a bus stopped, would hold the first window for good. Before any window,
// this joins the toolkit's session bus through a door of ours with a bound (bus_relay.h), asks
// the desktop's accessibility services (with a bound) what the bridge would ask, and hands the
// bridge the accessibility bus through a door with a bound as well. The bridge then joins what it
// would have joined, within the bound, or stays without a bus for this run; that is said once on
// the terminal. A bus this program cannot reach without asking anyone else (a host name, a bus
// started for the asking) is not joined by the toolkit either.
namespace hvx::platform::qt {

// Call once, after the application object is made and before any window or accessibility query.
// The doors stay open for the program's run.
void boundToolkitBuses();

}  // namespace hvx::platform::qt
