#include "act/step_args.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "job/request_args.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

StepTarget readTarget(const rj::Value& object) {
  StepTarget target;
  target.element = integerMember(object, "element");
  target.x = numberMember(object, "x");
  target.y = numberMember(object, "y");
  target.xGiven = target.x.has_value();
  if (!target.y) target.x.reset();
  if (!target.xGiven) target.y.reset();
  return target;
}

// A number as the text it stands for: integers without a decimal point, others in the shortest
// form that reads back as the same number (12.5 gives "12.5", 12.0 gives "12").
std::string decimalText(const rj::Value& number) {
  std::array<char, 32> buffer{};
  std::to_chars_result written{};
  if (number.IsInt64()) {
    written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number.GetInt64());
  } else if (number.IsUint64()) {
    written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number.GetUint64());
  } else {
    written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number.GetDouble());
  }
  return std::string(buffer.data(), written.ptr);
}

// A count within its range, or the step's error naming the field and the range.
int boundedCount(const rj::Value& step, std::string_view key, int fallback, int highest, Step& out) {
  auto n = integerMember(step, key);
  if (!n) return fallback;
  if (*n >= 1 && *n <= highest) return static_cast<int>(*n);
  out.unreadable = uiFail("bad-request", std::string(key) + " must be from 1 to " + std::to_string(highest));
  return fallback;
}

}  // namespace

StepKind stepKindOf(const std::string& kindText) {
  static const std::array<std::pair<std::string_view, StepKind>, 11> kKinds{{
      {"wait", StepKind::Wait},
      {"activate", StepKind::Activate},
      {"quit", StepKind::Quit},
      {"type", StepKind::Type},
      {"key", StepKind::Key},
      {"paste", StepKind::Paste},
      {"click", StepKind::Click},
      {"scroll", StepKind::Scroll},
      {"drag", StepKind::Drag},
      {"set_value", StepKind::SetValue},
      {"action", StepKind::Action},
  }};
  for (const auto& [name, kind] : kKinds) {
    if (name == kindText) return kind;
  }
  return StepKind::Unknown;
}

bool isJudged(StepKind kind) {
  switch (kind) {
    case StepKind::Click:
    case StepKind::Type:
    case StepKind::Key:
    case StepKind::Paste:
    case StepKind::Scroll:
    case StepKind::Drag:
    case StepKind::SetValue:
    case StepKind::Action:
      return true;
    default:
      return false;
  }
}

Step readStep(const rj::Value& value, int n) {
  Step step;
  step.n = n;
  step.isObject = value.IsObject();
  if (!step.isObject) return step;
  step.kindText = str(member(value, "do")).value_or("");
  step.kind = stepKindOf(step.kindText);
  step.target = readTarget(value);
  if (const rj::Value* to = member(value, "to"); to && to->IsObject()) step.to = readTarget(*to);
  step.real = truthy(value, "real");
  step.rightButton = str(member(value, "button")) == "right";
  step.direction = str(member(value, "direction")).value_or("down");
  step.seconds = numberMember(value, "seconds");
  step.waitFor = nonEmptyString(value, "for");
  step.gone = truthy(value, "gone");
  step.action = str(member(value, "action")).value_or("");
  step.text = str(member(value, "text")).value_or("");
  step.keys = str(member(value, "keys")).value_or("");
  // The fields below are checked only for the kind that uses them, so that a stray member of
  // another kind never stops a step.
  if (step.kind == StepKind::Click) step.count = boundedCount(value, "count", 1, kMaxClickCount, step);
  if (step.kind == StepKind::Scroll) step.amount = boundedCount(value, "amount", 5, kMaxScrollAmount, step);
  if (step.kind == StepKind::SetValue) {
    if (const rj::Value* v = member(value, "value")) {
      if (v->IsString()) {
        step.value = std::string(v->GetString(), v->GetStringLength());
      } else if (v->IsNumber()) {
        step.value = decimalText(*v);
      } else {
        step.unreadable = uiFail("bad-request", "value must be a text or a number");
      }
    }
  }
  return step;
}

}  // namespace orvel
