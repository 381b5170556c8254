// Writes the table of names the editor and its page exchange (editor/PageEvents.h)
// as JSON on standard output, for the check that holds the page's own table to it.
#include "editor/PageEvents.h"
#include "JsonText.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace
{
template<typename List, typename Write>
std::string array (const List& list, Write&& write)
{
    std::string out = "[";
    for (const auto& item : list)
        out += (out.size() > 1 ? ",\n  " : "\n  ") + write (item);
    return out + "\n]";
}
} // namespace

int main()
{
    namespace page = orvane::page;
    const auto name = [] (const char* n)
    { return quoted (n); };
    std::string json = "{\"binds\":" + array (page::binds, [] (const page::Bind& row)
                           { return "{\"name\":" + quoted (row.bind) + ",\"parameter\":" + quoted (row.paramId) + "}"; })
        + ",\n\"events\":" + array (page::pageEvents, name) + ",\n\"calls\":" + array (page::calls, name)
        + ",\n\"nativeEvent\":" + quoted (page::nativeEvent) + "}\n";
    std::fputs (json.c_str(), stdout);
    return 0;
}
