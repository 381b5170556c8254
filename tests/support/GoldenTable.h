#pragma once

// Digests of renders compared with a table committed next to the test. A deliberate
// change of the sound is re-baselined on purpose:
//
//   ORVANE_REBASELINE=1      rewrites every digest of the table
//   ORVANE_REBASELINE=group  rewrites only that group's digests
//
// and the test then fails, naming what it rewrote, so a re-baseline never passes
// silently. The table holds one line per render: group, name, digest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test
{
// FNV-1a over raw bytes: any changed bit of any sample changes the digest.
class Digest
{
public:
    void add (const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    }
    void add (float x) { add (&x, sizeof x); }
    void add (double x) { add (&x, sizeof x); }

    std::string hex() const
    {
        char text[17];
        std::snprintf (text, sizeof text, "%016llx", static_cast<unsigned long long> (hash));
        return text;
    }

private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

class GoldenTable
{
public:
    // groups: every group of the table, in the order they are written.
    // description: the first comment line of a rewritten table.
    GoldenTable (std::string tablePath, std::vector<std::string> tableGroups, std::string tableDescription)
        : path (std::move (tablePath))
        , groups (std::move (tableGroups))
        , description (std::move (tableDescription))
    {
        const char* variable = std::getenv ("ORVANE_REBASELINE");
        which = variable != nullptr ? variable : "";

        std::ifstream in (path);
        std::string line;
        while (std::getline (in, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields (line);
            std::string group, name, digest;
            if (fields >> group >> name >> digest)
                table[name] = { group, digest };
        }
    }

    // Compares the digest with the table, or records it when its group is being
    // re-baselined. A render checked more than once (e.g. once per vector path)
    // must give the same digest every time; a re-baseline cannot settle that.
    void check (const std::string& group, const std::string& name, const std::string& digest)
    {
        EXPECT_NE (std::find (groups.begin(), groups.end(), group), groups.end()) << "unknown group " << group;
        if (rebaselining (group))
        {
            if (! recorded.insert (name).second)
            {
                EXPECT_EQ (table[name].second, digest) << "two renders of the same case disagree; a re-baseline cannot fix that";
                return;
            }
            if (table[name] != std::make_pair (group, digest))
                rewritten.push_back (name);
            table[name] = { group, digest };
            return;
        }
        const auto found = table.find (name);
        ASSERT_TRUE (found != table.end()) << "no digest committed for this render; run with ORVANE_REBASELINE=" << group;
        EXPECT_EQ (found->second.first, group);
        EXPECT_EQ (found->second.second, digest) << "the render changed";
    }

    // Writes the table and fails, naming what changed, when a re-baseline was asked for.
    void finish()
    {
        if (! rebaselining())
            return;
        std::ofstream out (path, std::ios::trunc);
        out << "# " << description << "\n"
            << "# group name digest; rewrite with ORVANE_REBASELINE=1 or ORVANE_REBASELINE=<group>.\n";
        for (const auto& group : groups)
            for (const auto& [name, entry] : table)
                if (entry.first == group)
                    out << entry.first << ' ' << name << ' ' << entry.second << '\n';
        out.close();

        std::string names;
        for (const auto& n : rewritten)
            names += "\n  " + n;
        FAIL() << "ORVANE_REBASELINE=" << which << " rewrote " << path << " (" << rewritten.size()
               << " digests changed):" << names << "\nCommit the table and run again without the variable.";
    }

private:
    bool rebaselining (const std::string& group) const { return which == "1" || which == group; }
    // A group of another table leaves this one alone.
    bool rebaselining() const
    {
        return std::any_of (groups.begin(), groups.end(), [this] (const std::string& g)
            { return rebaselining (g); });
    }

    std::string path;
    std::vector<std::string> groups;
    std::string description;
    std::string which;
    std::map<std::string, std::pair<std::string, std::string>> table; // name -> (group, digest)
    std::set<std::string> recorded; // names re-baselined in this run
    std::vector<std::string> rewritten;
};
} // namespace orvane::test
