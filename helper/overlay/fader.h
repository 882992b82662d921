// Opacity of the overlay's panels, set at once or faded over a time on the main loop.
//
// Contract:
// - Threads: main thread only (the loop given at construction must be the calling thread's).
// - Blocking: never; a fade advances on the loop's timer, every 1/60 s.
// - Ownership: the fader keeps the loop alive and a timer on it while a fade runs; it must outlive
//   the fades it started (the overlay's lives for the process).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/run_loop.h"
#include "platform/toolkit.h"

namespace orvel {

class Fader {
 public:
  explicit Fader(std::shared_ptr<RunLoop> loop) : loop_(std::move(loop)) {}
  ~Fader();
  Fader(const Fader&) = delete;
  Fader& operator=(const Fader&) = delete;

  // Sets the panel's opacity at once; a fade running on it stops there (a direct change wins).
  void set(PanelId panel, double alpha);
  // The opacity last given to the panel (1 for a panel never set).
  double alpha(PanelId panel) const;
  // Fades the panels from their opacity now to `to` over `seconds`, then runs `done` once, also
  // when a direct change took some panel out of the fade meanwhile.
  void fade(const std::vector<PanelId>& panels, double to, double seconds, std::function<void()> done);

 private:
  struct Fade {
    std::map<PanelId, double> from;  // panels still fading, with their start opacity
    double to = 0;
    double start = 0;
    double seconds = 0;
    std::function<void()> done;
  };
  void step();
  void apply(PanelId panel, double alpha);

  std::shared_ptr<RunLoop> loop_;
  std::map<PanelId, double> alpha_;
  std::vector<Fade> fades_;
  RunLoop::TimerId timer_ = 0;  // 0 while no fade runs
};

}  // namespace orvel
