/*
 * Keeps each panel's last opacity and a list of running fades, all driven by one 60 Hz timer that
 * exists only while fades remain. A panel belongs to at most one fade, the newest, and a direct
 * set takes it out of every fade.
 */
#include "overlay/fader.h"

#include <algorithm>

#include "platform/clocks.h"

namespace orvel {

Fader::~Fader() {
  if (timer_) loop_->cancelTimer(timer_);
}

void Fader::apply(PanelId panel, double alpha) {
  alpha_[panel] = alpha;
  toolkit().panelSetAlpha(panel, alpha);
}

void Fader::set(PanelId panel, double alpha) {
  for (auto& f : fades_) f.from.erase(panel);
  apply(panel, alpha);
}

double Fader::alpha(PanelId panel) const {
  auto it = alpha_.find(panel);
  return it == alpha_.end() ? 1 : it->second;
}

void Fader::fade(const std::vector<PanelId>& panels, double to, double seconds, std::function<void()> done) {
  Fade f;
  for (PanelId p : panels) {
    if (!p) continue;
    for (auto& other : fades_) other.from.erase(p);  // the newer fade takes the panel over
    f.from[p] = alpha(p);
  }
  f.to = to;
  f.start = clocks().mediaTime();
  f.seconds = seconds;
  f.done = std::move(done);
  fades_.push_back(std::move(f));
  if (!timer_) timer_ = loop_->addTimer(1.0 / 60, 1.0 / 60, [this] { step(); });
}

void Fader::step() {
  double now = clocks().mediaTime();
  std::vector<std::function<void()>> finished;
  for (auto it = fades_.begin(); it != fades_.end();) {
    // A zero or negative duration jumps straight to t = 1, so such a fade finishes on its first
    // step.
    double t = it->seconds > 0 ? std::clamp((now - it->start) / it->seconds, 0.0, 1.0) : 1;
    for (const auto& [panel, from] : it->from) apply(panel, from + (it->to - from) * t);
    if (t >= 1) {
      // A fade whose panels were all taken away still reaches t = 1 here and has its done called.
      finished.push_back(std::move(it->done));
      it = fades_.erase(it);
    } else {
      ++it;
    }
  }
  if (fades_.empty() && timer_) {
    loop_->cancelTimer(timer_);
    timer_ = 0;
  }
  // Completions run last: they may start new fades.
  for (auto& done : finished) {
    if (done) done();
  }
}

}  // namespace orvel
