// Value: the engine's dynamically typed data object, used where data crosses into or out
// of the engine in no fixed shape (bridge messages to and from the platform side).
//
// A Value is one of: null, boolean, number, string, array (a list of Values) or
// dictionary (string keys to Values). It is a plain value type: copying copies the whole
// tree, there is no sharing and no reference counting. A default-constructed Value is
// null, which stands for "no object".
//
// Dictionaries keep their keys sorted, so anything written from one (JSON text, a log
// line) comes out the same way every run.
//
// Copying, comparing and destroying walk the tree recursively, so trees are meant to be
// shallow (the bridge refuses incoming text nested deeper than 32 levels).
//
// Reading with the wrong type never fails: asBool/asNumber/asString answer the given
// default, asArray/asDictionary an empty container.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

class Value {
public:
    enum class Type { Null, Boolean, Number, String, Array, Dictionary };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;

    Value() = default;
    Value(std::nullptr_t) {}  // NOLINT: null reads naturally as "no object"
    Value(bool b) : v_(b) {}  // NOLINT
    // Any arithmetic type but bool becomes a number (stored as a double).
    template <class T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T n) : v_(static_cast<double>(n)) {}  // NOLINT
    Value(const char* s) : v_(std::string(s ? s : "")) {}  // NOLINT
    Value(std::string s) : v_(std::move(s)) {}  // NOLINT
    Value(Array a) : v_(std::move(a)) {}  // NOLINT
    Value(Dictionary d) : v_(std::move(d)) {}  // NOLINT

    // Builders that read well at call sites: Value::dictionary({{"bundleid", "loadADMob"}}).
    static Value dictionary(Dictionary d = {}) { return Value(std::move(d)); }
    static Value array(Array a = {}) { return Value(std::move(a)); }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    bool asBool(bool def = false) const;
    double asNumber(double def = 0.0) const;
    const std::string& asString() const;  // "" unless a string
    std::string asString(const std::string& def) const;
    const Array& asArray() const;
    const Dictionary& asDictionary() const;

    // Dictionary member, or null when absent or when this is not a dictionary.
    const Value* find(const std::string& key) const;
    // Dictionary member for writing; a null Value becomes an empty dictionary first.
    // Any other non-dictionary is replaced by an empty dictionary.
    Value& operator[](const std::string& key);
    // Appends to an array; a null Value becomes an empty array first, any other
    // non-array is replaced by an empty array.
    void push_back(Value v);
    // Entries of an array or dictionary, 0 for anything else.
    size_t size() const;

    bool operator==(const Value& other) const { return v_ == other.v_; }

    // Readable one-line form for test failures and logs: null, true, 1.5, "text",
    // [a, b], {"k": v}. Not JSON (strings are not escaped).
    std::string describe() const;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Dictionary> v_;
};

}  // namespace eng
