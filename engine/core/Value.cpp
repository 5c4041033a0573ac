/*
 * Reads, edits and prints the variant behind a Value. Readers test the stored type and fall back
 * to a default or a shared empty container, while the writing calls change the type to fit.
 */
#include "engine/core/Value.h"

#include <sstream>

namespace eng {
namespace {
// These outlive every call, so the accessors returning references have something valid to refer to
// on a type mismatch.
const std::string kEmptyString;
const Value::Array kEmptyArray;
const Value::Dictionary kEmptyDictionary;
}  // namespace

bool Value::asBool(bool def) const {
    const bool* b = std::get_if<bool>(&v_);
    return b ? *b : def;
}

double Value::asNumber(double def) const {
    const double* n = std::get_if<double>(&v_);
    return n ? *n : def;
}

const std::string& Value::asString() const {
    const std::string* s = std::get_if<std::string>(&v_);
    return s ? *s : kEmptyString;
}

// Returns a copy, as the default may be a temporary that dies with the caller's expression.
std::string Value::asString(const std::string& def) const {
    const std::string* s = std::get_if<std::string>(&v_);
    return s ? *s : def;
}

const Value::Array& Value::asArray() const {
    const Array* a = std::get_if<Array>(&v_);
    return a ? *a : kEmptyArray;
}

const Value::Dictionary& Value::asDictionary() const {
    const Dictionary* d = std::get_if<Dictionary>(&v_);
    return d ? *d : kEmptyDictionary;
}

const Value* Value::find(const std::string& key) const {
    const Dictionary* d = std::get_if<Dictionary>(&v_);
    if (!d) return nullptr;
    auto it = d->find(key);
    // The pointer leads into this Value's own map and dangles once that entry is erased or the
    // Value is reassigned.
    return it == d->end() ? nullptr : &it->second;
}

Value& Value::operator[](const std::string& key) {
    if (!isDictionary()) v_ = Dictionary{};
    // A missing key is inserted as null, so even reading through this operator grows the
    // dictionary; find() does not.
    return std::get<Dictionary>(v_)[key];
}

void Value::push_back(Value v) {
    if (!isArray()) v_ = Array{};
    std::get<Array>(v_).push_back(std::move(v));
}

size_t Value::size() const {
    if (const Array* a = std::get_if<Array>(&v_)) return a->size();
    if (const Dictionary* d = std::get_if<Dictionary>(&v_)) return d->size();
    return 0;
}

std::string Value::describe() const {
    switch (type()) {
        case Type::Null: return "null";
        case Type::Boolean: return asBool() ? "true" : "false";
        case Type::Number: {
            std::ostringstream out;
            // Default stream precision is six significant digits: 1.5 prints as 1.5, but 1234567
            // as 1.23457e+06.
            out << asNumber();
            return out.str();
        }
        case Type::String: return "\"" + asString() + "\"";
        case Type::Array: {
            std::string out = "[";
            bool first = true;
            for (const Value& e : asArray()) {
                if (!first) out += ", ";
                first = false;
                out += e.describe();
            }
            return out + "]";
        }
        case Type::Dictionary: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, e] : asDictionary()) {
                if (!first) out += ", ";
                first = false;
                out += "\"" + k + "\": " + e.describe();
            }
            return out + "}";
        }
    }
    return "null";
}

}  // namespace eng
