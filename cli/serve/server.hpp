// server.hpp: `pipette serve`, the playground in the browser.
//
// Internal to the pipette tool. Listens on --host (127.0.0.1 by default; any other address
// prints a warning, the page being open to whoever reaches it) and --port, and serves the page
// (page.hpp) and the JSON API (api.hpp) on a pool of kWorkers threads, each evaluation in a
// process of its own under a deadline (sandbox.hpp), within the bounds of limits.hpp. Writes
// "pipette: serving the playground at http://HOST:PORT/" on standard error once it listens (the
// port it was given when --port is 0) and serves until it is interrupted (SIGINT or SIGTERM).
// With --open the address is handed to xdg-open. Requests read no file and open no connection.
#pragma once

#include "cli/options.hpp"
#include "cli/writer.hpp"

namespace pipette::cli::serve {

// Returns the exit status: 0 after an interruption, 2 when it cannot listen.
[[nodiscard]] int runServer(const Options& options, Writer& err);

}  // namespace pipette::cli::serve
