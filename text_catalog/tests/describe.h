// Compact text forms of parsed records, so that tests compare whole shapes.
#pragma once

#include "model.h"

#include <pyx/textconv.h>

#include <string>

namespace loc_dict_test {

inline std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F)
            out.push_back(static_cast<char>(c));
        else if (c == u'\n')
            out += "\\n";
        else {
            // The longest escape is six characters and a terminator, since a char16_t never needs
            // more than four hex digits.
            char buffer[12];
            snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// Declared ahead because ExprDescriber calls it for operands, while its definition needs the
// complete ExprDescriber.
inline std::string Describe(const loc_dict::Expr& expr);

// Writes a tree in prefix form: A and L mark binary nodes, AU and LU unary ones. The operator is
// printed as its enumerator's number, so n==1 gives L(13,n,1), and renumbering the operators
// changes the expected shapes in the tests.
struct ExprDescriber
{
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(char c) const { return std::string(1, c); }
    std::string operator()(const loc_dict::Range& r) const
    {
        return std::to_string(r.first) + ".." + std::to_string(r.last);
    }
    std::string operator()(const loc_dict::Box<loc_dict::ABinOp>& b) const
    {
        return "A(" + std::to_string(int(b->op)) + "," + Describe(b->left) + "," +
               Describe(b->right) + ")";
    }
    std::string operator()(const loc_dict::Box<loc_dict::LBinOp>& b) const
    {
        return "L(" + std::to_string(int(b->op)) + "," + Describe(b->left) + "," +
               Describe(b->right) + ")";
    }
    std::string operator()(const loc_dict::Box<loc_dict::AUnaOp>& u) const
    {
        return "AU(" + std::to_string(int(u->op)) + "," + Describe(u->operand) + ")";
    }
    std::string operator()(const loc_dict::Box<loc_dict::LUnaOp>& u) const
    {
        return "LU(" + std::to_string(int(u->op)) + "," + Describe(u->operand) + ")";
    }
};

inline std::string Describe(const loc_dict::Expr& expr)
{
    return std::visit(ExprDescriber{}, expr);
}

// Gives each kind its own prefix, so that the number 1 (int:1) and the text 1 (text:'1') cannot be
// confused in a comparison.
inline std::string Describe(const loc_dict::RangeIndex& index)
{
    using namespace loc_dict;
    switch (index.index()) {
    case index_kind::Empty:
        return "empty";
    case index_kind::Integer:
        return "int:" + std::to_string(std::get<index_kind::Integer>(index));
    case index_kind::String:
        return "text:'" + Narrow(std::get<index_kind::String>(index)) + "'";
    case index_kind::Range: {
        const Range& r = std::get<index_kind::Range>(index);
        return "range:" + std::to_string(r.first) + ".." + std::to_string(r.last);
    }
    case index_kind::Special: {
        const RangeIndexSpecial& s = std::get<index_kind::Special>(index);
        // The first alternative is a single number, as in @1, the second a range, as in @11..14.
        if (s.index() == 0)
            return "@" + std::to_string(std::get<0>(s));
        return "@" + std::to_string(std::get<1>(s).first) + ".." +
               std::to_string(std::get<1>(s).last);
    }
    case index_kind::Plural:
        return "$" + std::to_string(std::get<index_kind::Plural>(index).index);
    case index_kind::DateTime:
        return "tag:" + std::to_string(int(std::get<index_kind::DateTime>(index)));
    case index_kind::Action:
        return "action:" + std::to_string(int(std::get<index_kind::Action>(index)));
    case index_kind::Expression:
        return "[" + Describe(std::get<index_kind::Expression>(index)) + "]";
    }
    // Reached only when the index holds none of the listed kinds.
    return "?";
}

// name{index,index='text';...}
inline std::string Describe(const loc_dict::NamedParam& param)
{
    std::string out = Narrow(param.name);
    // A bare name has no cases, while empty braces parse to one case with an empty index: "count"
    // stays count, but "count{}" becomes count{empty=''}.
    if (param.cases.empty())
        return out;
    out += "{";
    for (size_t i = 0; i < param.cases.size(); ++i) {
        if (i)
            out += ";";
        const loc_dict::RangeParam& c = param.cases[i];
        // Indexes that share one text are joined by commas before it, as in int:1,int:2=' a'.
        for (size_t j = 0; j < c.indexes.size(); ++j)
            out += (j ? "," : "") + Describe(c.indexes[j]);
        out += "='" + Narrow(c.text) + "'";
    }
    return out + "}";
}

} // namespace loc_dict_test
