#include "cli/serve/server.hpp"

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "cli/exit_status.hpp"
#include "cli/serve/api.hpp"
#include "cli/serve/limits.hpp"
#include "cli/serve/page.hpp"

extern char** environ;

namespace pipette::cli::serve {
namespace {

bool isLoopback(std::string_view host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.starts_with("127.");
}

// The Host header's name without its port: a page elsewhere that makes its name resolve to
// 127.0.0.1 (DNS rebinding) sends its own name, which a loopback server refuses.
std::string_view hostName(std::string_view header) {
  if (header.starts_with('[')) return header.substr(0, header.find(']') + 1);
  return header.substr(0, header.find(':'));
}

void send(httplib::Response& res, const Response& response) {
  res.status = response.status;
  res.set_content(response.body, "application/json");
}

// Security headers of every response: the page runs its own script and style only, and is
// shown in no frame of another page.
void secure(httplib::Response& res) {
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                 "img-src 'self' data:; base-uri 'none'; form-action 'none'; "
                 "frame-ancestors 'none'");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-store");
}

// The body of a POST as its bytes, whatever its Content-Type says: read whole by the library, a
// body labelled as a form (the label of `curl -d` and of many clients) would be parsed as one,
// and refused past 8 KiB as "too large", where the API takes JSON up to kMaxBodyBytes however
// it is labelled. Nothing when the body cannot be read: the library has set the status (413 for
// a body past kMaxBodyBytes).
std::optional<std::string> bodyOf(const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
  std::string body;
  const auto append = [&body](const char* data, std::size_t size) {
    body.append(data, size);
    return true;
  };
  const bool read = req.is_multipart_form_data()
                        ? reader([](const httplib::MultipartFormData&) { return true; }, append)
                        : reader(append);
  if (read) return body;
  if (res.status < 400) res.status = 400;
  return std::nullopt;
}

void route(httplib::Server& server, bool loopback, const Sandbox& sandbox) {
  server.set_pre_routing_handler([loopback](const httplib::Request& req, httplib::Response& res) {
    secure(res);
    if (loopback && !isLoopback(hostName(req.get_header_value("Host")))) {
      send(res, errorResponse(403, "this server answers requests to its loopback address only"));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  for (const PageFile& file : pageFiles()) {
    server.Get(std::string(file.path), [&file](const httplib::Request&, httplib::Response& res) {
      res.set_content(file.body.data(), file.body.size(), std::string(file.contentType).c_str());
    });
  }
  server.Get("/api/commands", [](const httplib::Request& req, httplib::Response& res) {
    send(res, commandsRequest(req.get_param_value("extras") != "0"));
  });
  server.Post("/api/compile", [](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) {
    if (const std::optional<std::string> body = bodyOf(req, res, reader)) {
      send(res, compileRequest(*body));
    }
  });
  server.Post("/api/evaluate", [&sandbox](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
    if (const std::optional<std::string> body = bodyOf(req, res, reader)) {
      send(res, evaluateRequest(*body, sandbox));
    }
  });
  // What the library answers without a body (413 for a body too long, 404, 400) gets one.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    std::string message =
        res.status == 413
            ? "request body too large (more than " + std::to_string(kMaxBodyBytes) + " bytes)"
        : res.status == 404 ? "no such page: the API is /api/compile, "
                              "/api/evaluate and /api/commands"
                            : "bad request (status " + std::to_string(res.status) + ")";
    send(res, errorResponse(res.status, message));
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send(res, errorResponse(500, "the request could not be served"));
      });
}

void configure(httplib::Server& server) {
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_payload_max_length(kMaxBodyBytes);
  // A response goes out at once, not held back for the client's acknowledgement.
  server.set_tcp_nodelay(true);
  server.set_read_timeout(kIdleTimeout);
  server.set_write_timeout(kIdleTimeout);
  server.set_keep_alive_timeout(kIdleTimeout.count());
  server.set_keep_alive_max_count(100);
}

// Hands `url` to xdg-open, with the signals the server blocks unblocked again.
void openInBrowser(const std::string& url, Writer& err) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t child = 0;
  const int failed = posix_spawnp(&child, "xdg-open", nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    err.append("pipette: cannot open a browser (xdg-open not found): open " + url + "\n");
    err.flush();
    return;
  }
  // Reaped when it ends, so that it is left no zombie while the server runs.
  std::thread([child] {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

std::string urlOf(std::string_view host, int port) {
  const bool ipv6 = host.find(':') != std::string_view::npos && !host.starts_with('[');
  return "http://" + (ipv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" +
         std::to_string(port) + "/";
}

}  // namespace

int runServer(const Options& options, Writer& err) {
  // The signals that end the server go to one thread, which stops it; every thread started
  // from here (the pool, the evaluations' processes) inherits them blocked.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  const bool loopback = isLoopback(options.host);
  if (!loopback) {
    err.append("pipette: warning: serving on " + options.host +
               ", not the loopback address: whoever reaches it can use the playground\n");
    err.flush();
  }
  warmUp();
  // Forked while this is the only thread: the evaluations are forked by the helper it starts.
  const Sandbox sandbox(&answerEvaluation, evaluationLimits());
  if (!sandbox.started()) {
    err.append("pipette: " + sandbox.failed() + "\n");
    err.flush();
    return kExitTrouble;
  }
  httplib::Server server;
  configure(server);
  route(server, loopback, sandbox);
  const std::string host = options.host == "[::1]" ? std::string("::1") : std::string(options.host);
  int port = static_cast<int>(options.port);
  const bool bound =
      port == 0 ? (port = server.bind_to_any_port(host)) > 0 : server.bind_to_port(host, port);
  if (!bound) {
    err.append("pipette: cannot listen on " + host + " port " + std::to_string(options.port) +
               "\n");
    err.flush();
    return kExitTrouble;
  }
  const std::string url = urlOf(host, port);
  err.append("pipette: serving the playground at " + url + " (Ctrl-C ends it)\n");
  err.flush();
  if (options.open) openInBrowser(url, err);

  std::atomic<bool> listened{false};
  std::thread stopper([&server, &listened, ending] {
    int signal = 0;
    sigwait(&ending, &signal);
    // stop() does nothing before the server runs: a signal that came before listen_after_bind
    // started waits for it to start (or to have failed at once).
    while (!server.is_running() && !listened) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server.stop();
  });
  server.listen_after_bind();
  listened = true;
  // listen_after_bind ends only once stop() was called, or when the socket fails.
  if (server.is_running()) server.stop();
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return kExitOk;
}

}  // namespace pipette::cli::serve
