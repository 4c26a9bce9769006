#include "convert/batch/children.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>

#include "platform/host/child_process.h"
#include "platform/host/process.h"
#include "platform/stop_signal.h"

namespace orv::batch {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTickMs = 100;
constexpr int kNotStarted = 127;  // as a shell says of a program it could not start

struct Running {
  std::size_t chain = 0;
  std::size_t step = 0;  // the set's place in its chain
  host::ChildProcess child;
  Clock::time_point start;
  ChildEnd end;
};

// Starts a child; false with `end` filled in when it could not be started.
bool Start(const ChildCommand& c, Running* r) {
  host::ChildPlan plan;
  plan.file = c.program;
  plan.argv = c.argv;
  plan.cwd = c.directory;
  plan.env_set = c.env;
  plan.input = c.input.empty() ? host::ChildInput::kNull : host::ChildInput::kText;
  plan.input_text = c.input;
  plan.output = plan.errors = host::ChildOutput::kPipe;
  plan.keep_ignored_signals = true;  // a stop reaches the children through the batch
  r->start = Clock::now();
  if (std::optional<host::StartFailure> f = r->child.Start(plan)) {
    r->end.status = kNotStarted;
    r->end.err = (f->directory ? "cannot enter " + c.directory.string()
                               : "cannot start " + c.program.string()) +
                 ": " + std::strerror(f->error) + "\n";
    return false;
  }
  return true;
}

// The runs that can go at once for the descriptors this process may open: each holds
// two while it goes (its output and its errors), and a start takes four more.
int DescriptorRoom() {
  const long limit = host::OpenFileLimit();
  if (limit < 0) return INT_MAX;
  const long room = (limit - 32) / 2;
  return room < 1 ? 1 : room > INT_MAX ? INT_MAX : static_cast<int>(room);
}

}  // namespace

int ChildRunner::Run() {
  std::deque<std::size_t> waiting;  // chains not started
  for (std::size_t i = 0; i < chains.size(); ++i)
    if (!chains[i].empty()) waiting.push_back(i);
  std::vector<Running> running;
  int passed_on = 0;  // the stop signal given to the children
  const int most = std::min(jobs, DescriptorRoom());

  // Starts the set at `step` of `chain`, or the next ones when a set cannot start.
  auto launch = [&](std::size_t chain, std::size_t step) {
    for (; step < chains[chain].size(); ++step) {
      Running r;
      r.chain = chain;
      r.step = step;
      if (Start(command(chains[chain][step]), &r)) {
        running.push_back(std::move(r));
        return;
      }
      ended(chains[chain][step], r.end);
    }
  };

  for (;;) {
    if (StopSignal() != 0) {
      if (passed_on == 0) {
        passed_on = StopSignal();
        for (Running& r : running) r.child.Signal(passed_on);
      }
    } else {
      while (static_cast<int>(running.size()) < most && !waiting.empty()) {
        const std::size_t chain = waiting.front();
        waiting.pop_front();
        launch(chain, 0);
      }
    }
    if (running.empty()) break;

    std::vector<host::ChildProcess*> children;
    for (Running& r : running) children.push_back(&r.child);
    if (!host::WaitForOutput(children, kTickMs)) break;

    for (std::size_t i = 0; i < running.size();) {
      Running& r = running[i];
      r.end.out += r.child.ReadOutput();
      r.end.err += r.child.ReadErrors();
      if (r.child.reading()) {
        ++i;
        continue;
      }
      // Both streams at their end: the child is ending.
      r.end.status = r.child.Wait();
      r.end.seconds = std::chrono::duration<double>(Clock::now() - r.start).count();
      const Running done = std::move(r);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      ended(chains[done.chain][done.step], done.end);
      if (StopSignal() == 0) launch(done.chain, done.step + 1);
    }
    if (tick) tick();
  }
  return StopSignal();
}

}  // namespace orv::batch
