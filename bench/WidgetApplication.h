// The application object the widget benchmarks need, made on first use and kept for
// the whole run; without a display the widgets are drawn offscreen.
#pragma once

namespace bench {

void ensureApplication();

} // namespace bench
