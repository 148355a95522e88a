/*
 * Turns JSON from scene data into field values, and object references back into JSON. The
 * FieldTraits loaders share a few helpers that check an array's length, check and narrow a number,
 * or read a hex colour. Bad input ends in `fail`, which throws a FieldError, mostly with the
 * offending value quoted through `describe`. The loaders here assign `out` only once their checks
 * have passed, so a failed load leaves the old value in place.
 */
#include "engine/fields.h"

#include <cmath>
#include <limits>

#include "engine/scene.h"

namespace engine::fields {

void fail(const std::string& message) {
  throw FieldError{message};
}

namespace {
constexpr std::size_t kShownCharacters = 60;

// Writes `value` as JSON until `out` holds enough to show, never deeper than a few levels: a
// value that nests thousands deep is shown by its start, without walking all of it.
void describeInto(const nlohmann::json& value, std::string& out, int depth) {
  constexpr int kShownDepth = 8;
  if (out.size() > kShownCharacters) return;
  if (!value.is_structured()) {
    // With the replace handler, invalid UTF-8 is shown with a substitute character. The default
    // handler would throw a JSON error here, while the message for another error is being built.
    out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  if (depth >= kShownDepth) {
    out += "...";
    return;
  }
  const bool array = value.is_array();
  out += array ? '[' : '{';
  bool first = true;
  for (auto it = value.begin(); it != value.end() && out.size() <= kShownCharacters; ++it) {
    if (!first) out += ',';
    first = false;
    if (!array)
      out +=
          nlohmann::json(it.key()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
          ':';
    describeInto(it.value(), out, depth + 1);
  }
  // The bracket is added even when the loop stopped early. The text is then already over the
  // limit, so `describe` cuts the end off anyway.
  out += array ? ']' : '}';
}
}  // namespace

std::string describe(const nlohmann::json& value) {
  std::string text;
  describeInto(value, text, 0);
  // 57 characters and the three dots make 60, so a message never quotes more than that, however
  // long a single string value is.
  if (text.size() > kShownCharacters) text = text.substr(0, kShownCharacters - 3) + "...";
  return text;
}

// Gives the text form that `loadRef` accepts; an empty reference becomes null.
nlohmann::json dumpRef(ObjectRef ref) {
  GameObject* object = ref.get();
  if (!object) return nullptr;
  if (!object->isTemplate()) return object->path();
  // Inside a template: "@name" for its root, "@name/Child" below it.
  GameObject& root = object->root();
  std::string name = "@" + object->scene().templateName(root);
  const std::string full = object->path();
  // `path()` starts with the root's own name, which is swapped for the template's. With a root
  // named "Torpedo" registered as "torpedo", "Torpedo/Fin" loses its first 7 characters and
  // becomes "@torpedo/Fin".
  return name + full.substr(root.name().size());
}

ObjectRef loadRef(const nlohmann::json& value, LoadContext& ctx) {
  if (value.is_null()) return {};
  if (!value.is_string())
    fail("expected a path, a template (\"@name\") or null, got " + describe(value));
  return ctx.resolveObject(value.get_ref<const std::string&>());
}

float loadFloat(const nlohmann::json& value) {
  if (!value.is_number()) fail("expected a number, got " + describe(value));
  const double d = value.get<double>();
  // Checked as a double before narrowing: 1e39 is a finite double but has no float value, and
  // converting it would be undefined.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    fail("number out of range: " + describe(value));
  return static_cast<float>(d);
}

namespace {
// Accepts lo to hi inclusive; `hi` must not be negative, because it is compared as unsigned below.
// A number written as 3.0 is refused, since JSON holds it as floating point.
long long loadInteger(const nlohmann::json& v, long long lo, long long hi) {
  if (!v.is_number_integer()) fail("expected a whole number, got " + describe(v));
  // Must come before the signed read: 18446744073709551615 would turn into -1 there and pass the
  // range check for an int.
  if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi))
    fail("number out of range: " + describe(v));
  const long long n = v.get<long long>();
  if (n < lo || n > hi) fail("number out of range: " + describe(v));
  return n;
}

float channel(const nlohmann::json& v) {
  const float f = loadFloat(v);
  if (f < 0 || f > 1) fail("colour channels run from 0 to 1, got " + describe(v));
  return f;
}

// Reads "#rrggbb" or "#rrggbbaa" in either letter case. On false, `out` may be partly written, so
// callers must not use it.
bool parseHex(const std::string& text, std::uint8_t out[4]) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  out[3] = 255;
  // `i` is the offset just before each pair of digits, and `i / 2` its channel. For "#ff8000" it
  // takes 0, 2 and 4 and gives 255, 128 and 0; alpha keeps the 255 set above.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    unsigned value = 0;
    for (std::size_t k = 1; k <= 2; ++k) {
      const char ch = text[i + k];
      value <<= 4;
      if (ch >= '0' && ch <= '9')
        value |= static_cast<unsigned>(ch - '0');
      else if (ch >= 'a' && ch <= 'f')
        value |= static_cast<unsigned>(ch - 'a' + 10);
      else if (ch >= 'A' && ch <= 'F')
        value |= static_cast<unsigned>(ch - 'A' + 10);
      else
        return false;
    }
    out[i / 2] = static_cast<std::uint8_t>(value);
  }
  return true;
}

// Callers index the array right after this. Indexing a const JSON array past its end is undefined,
// so the minimum must cover each entry read without a size check.
void expectArray(const nlohmann::json& v, std::size_t minSize, std::size_t maxSize,
                 const char* what) {
  if (!v.is_array() || v.size() < minSize || v.size() > maxSize)
    fail(std::string("expected ") + what + ", got " + describe(v));
}
}  // namespace

}  // namespace engine::fields

namespace engine {
using namespace fields;

void FieldTraits<int>::load(const nlohmann::json& v, int& out, LoadContext&) {
  out = static_cast<int>(
      loadInteger(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void FieldTraits<std::uint8_t>::load(const nlohmann::json& v, std::uint8_t& out, LoadContext&) {
  out = static_cast<std::uint8_t>(loadInteger(v, 0, 255));
}

void FieldTraits<Vec2>::load(const nlohmann::json& v, Vec2& out, LoadContext&) {
  expectArray(v, 2, 2, "[x, y]");
  out = {loadFloat(v[0]), loadFloat(v[1])};
}

void FieldTraits<Vec3>::load(const nlohmann::json& v, Vec3& out, LoadContext&) {
  expectArray(v, 2, 3, "[x, y, z]");
  // Two entries are enough: [3, 4] loads as (3, 4, 0).
  out = {loadFloat(v[0]), loadFloat(v[1]), v.size() > 2 ? loadFloat(v[2]) : 0.0f};
}

void FieldTraits<Color>::load(const nlohmann::json& v, Color& out, LoadContext&) {
  if (v.is_string()) {
    std::uint8_t c[4];
    if (!parseHex(v.get<std::string>(), c))
      fail("expected a colour \"#rrggbb\", got " + describe(v));
    out = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
    return;
  }
  expectArray(v, 3, 4, "[r, g, b, a] or \"#rrggbb\"");
  // Alpha is optional and defaults to opaque. Unlike the hex form, numbers here are fractions, so
  // 255 is refused and not scaled.
  out = {channel(v[0]), channel(v[1]), channel(v[2]), v.size() > 3 ? channel(v[3]) : 1.0f};
}

void FieldTraits<Color32>::load(const nlohmann::json& v, Color32& out, LoadContext&) {
  if (v.is_string()) {
    std::uint8_t c[4];
    if (!parseHex(v.get<std::string>(), c))
      fail("expected a colour \"#rrggbb\", got " + describe(v));
    out = {c[0], c[1], c[2], c[3]};
    return;
  }
  expectArray(v, 3, 4, "[r, g, b, a] (0 to 255) or \"#rrggbb\"");
  auto ch = [](const nlohmann::json& x) {
    return static_cast<std::uint8_t>(loadInteger(x, 0, 255));
  };
  out = {ch(v[0]), ch(v[1]), ch(v[2]), v.size() > 3 ? ch(v[3]) : std::uint8_t{255}};
}

}  // namespace engine
