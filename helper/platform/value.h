// Values that the platform hands to the helper: geometry, element references and the typed
// attribute values of the accessibility interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text.h"

namespace orvel {

// Global screen points: origin at the top-left corner of the main display, y downwards.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
  // Edges on the top and left belong to the rectangle, those on the bottom and right do not.
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  Point center() const { return {x + width / 2, y + height / 2}; }
};

struct Range {
  long location = 0;
  long length = 0;
  bool operator==(const Range&) const = default;
};

// The backend's own representation of one accessibility element. Two handles are equal when the
// platform says they denote the same element.
class ElementHandle {
 public:
  virtual ~ElementHandle() = default;
  virtual bool equals(const ElementHandle& other) const = 0;
  virtual std::size_t hash() const = 0;
};

// A reference-counted reference to an accessibility element; releasing is the destructor's job.
class ElementRef {
 public:
  ElementRef() = default;
  explicit ElementRef(std::shared_ptr<const ElementHandle> handle) : handle_(std::move(handle)) {}

  explicit operator bool() const { return handle_ != nullptr; }
  const ElementHandle* handle() const { return handle_.get(); }

  bool operator==(const ElementRef& other) const {
    if (!handle_ || !other.handle_) return handle_ == other.handle_;
    return handle_ == other.handle_ || handle_->equals(*other.handle_);
  }
  std::size_t hash() const { return handle_ ? handle_->hash() : 0; }

 private:
  std::shared_ptr<const ElementHandle> handle_;
};

struct ElementRefHash {
  std::size_t operator()(const ElementRef& e) const { return e.hash(); }
};

// A number as the platform keeps it: integers stay integers, so they print without a fraction.
struct Number {
  bool integer = true;
  std::int64_t i = 0;
  double d = 0;
  double value() const { return integer ? static_cast<double>(i) : d; }
  bool operator==(const Number&) const = default;
};

class Value;
using ValueList = std::vector<Value>;
using ValueDict = std::map<std::string, Value, std::less<>>;

// One value read from the platform: what an attribute, a dictionary entry or a list entry holds.
class Value {
 public:
  enum class Kind {
    Null,
    String,
    Number,
    Boolean,
    Point,
    Size,
    Rect,
    Range,
    Url,        // an address; its text is the absolute string
    RichText,   // attributed text; its text is the plain characters
    Element,
    List,
    Dictionary,
    Error,      // an accessibility value carrying an error code (what a missing attribute gives)
  };

  Value() = default;
  // Texts are valid UTF-8 from the moment they are made: every backend hands the helper other
  // applications' texts through these, so each invalid sequence (a stray byte, a lone surrogate
  // written as UTF-8) becomes U+FFFD here, once, and no reader or reply meets it (platform/text.h).
  static Value string(std::string s) { return text(Kind::String, std::move(s)); }
  static Value url(std::string s) { return text(Kind::Url, std::move(s)); }
  static Value richText(std::string s) { return text(Kind::RichText, std::move(s)); }
  static Value integer(std::int64_t i) { return Value(Kind::Number, Number{true, i, 0}); }
  static Value real(double d) { return Value(Kind::Number, Number{false, 0, d}); }
  static Value number(Number n) { return Value(Kind::Number, n); }
  static Value boolean(bool b) { return Value(Kind::Boolean, b); }
  static Value point(Point p) { return Value(Kind::Point, p); }
  static Value size(Size s) { return Value(Kind::Size, s); }
  static Value rect(Rect r) { return Value(Kind::Rect, r); }
  static Value range(Range r) { return Value(Kind::Range, r); }
  static Value element(ElementRef e) { return Value(Kind::Element, std::move(e)); }
  static Value list(ValueList l) { return Value(Kind::List, std::make_shared<const ValueList>(std::move(l))); }
  // A list shared with whoever made it (lists never change once made).
  static Value list(std::shared_ptr<const ValueList> l) { return Value(Kind::List, std::move(l)); }
  static Value dictionary(ValueDict d) {
    return Value(Kind::Dictionary, std::make_shared<const ValueDict>(std::move(d)));
  }
  static Value error(int code) { return Value(Kind::Error, code); }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }

  // Readers answer null when the value is of another kind.
  const std::string* asString() const { return kind_ == Kind::String ? &std::get<std::string>(data_) : nullptr; }
  const std::string* asUrl() const { return kind_ == Kind::Url ? &std::get<std::string>(data_) : nullptr; }
  const std::string* asRichText() const {
    return kind_ == Kind::RichText ? &std::get<std::string>(data_) : nullptr;
  }
  // Booleans count as numbers, as they do on the platform (a boolean is a number 0 or 1).
  bool isNumber() const { return kind_ == Kind::Number || kind_ == Kind::Boolean; }
  Number asNumber() const;
  // The truth value of a number or boolean; false for everything else.
  bool truthy() const { return isNumber() && asNumber().value() != 0; }
  const Point* asPoint() const { return kind_ == Kind::Point ? &std::get<Point>(data_) : nullptr; }
  const Size* asSize() const { return kind_ == Kind::Size ? &std::get<Size>(data_) : nullptr; }
  const Rect* asRect() const { return kind_ == Kind::Rect ? &std::get<Rect>(data_) : nullptr; }
  const Range* asRange() const { return kind_ == Kind::Range ? &std::get<Range>(data_) : nullptr; }
  const ElementRef* asElement() const {
    return kind_ == Kind::Element ? &std::get<ElementRef>(data_) : nullptr;
  }
  const ValueList* asList() const {
    return kind_ == Kind::List ? std::get<std::shared_ptr<const ValueList>>(data_).get() : nullptr;
  }
  const ValueDict* asDictionary() const {
    return kind_ == Kind::Dictionary ? std::get<std::shared_ptr<const ValueDict>>(data_).get() : nullptr;
  }
  bool isError() const { return kind_ == Kind::Error; }
  int errorCode() const { return kind_ == Kind::Error ? std::get<int>(data_) : 0; }

  bool operator==(const Value& other) const;

 private:
  using Data = std::variant<std::monostate, std::string, Number, bool, Point, Size, Rect, Range, ElementRef,
                            std::shared_ptr<const ValueList>, std::shared_ptr<const ValueDict>, int>;
  template <typename T>
  Value(Kind kind, T&& data) : kind_(kind), data_(std::forward<T>(data)) {}
  static Value text(Kind kind, std::string s) {
    makeValidUtf8(s);
    return Value(kind, std::move(s));
  }

  Kind kind_ = Kind::Null;
  Data data_;
};

// A number written the way the platform prints it: integers without a fraction, others in their
// shortest exact decimal form.
std::string numberText(Number n);

}  // namespace orvel
