#pragma once
// The bindings manifest read from src/bindings/manifest.tsv, and the walk
// that holds it against the running engine and the binder's record of what
// was bound.
#include <functional>
#include <set>
#include <string>
#include <vector>

struct ManifestRow
{
    int line = 0;
    std::string owner, kind, name;
    std::vector<std::string> arguments;
    std::string result, nil, base, status;
    bool pending() const { return status == "pending"; }
    bool isClass() const { return kind == "class"; }
    bool isMember() const { return kind == "member" || kind == "raw"; }
};

std::vector<ManifestRow> readManifest(const std::string& path);

// The Lua type a result type reaches scripts as ("none" for "-").
std::string luaTypeOf(const std::string& resultType, const std::vector<ManifestRow>& rows);

// Every disagreement as one line of text; empty when the engine matches.
// globalsBefore: the global names of the state before the registration.
std::vector<std::string> walkManifest(const std::vector<ManifestRow>& rows, const std::set<std::string>& globalsBefore);

// Global names of the current state.
std::set<std::string> globalNames();

// Every member row called on nil and on the objects that othersFor names
// (globals of classes the member's own is not), with a sample argument per
// type and surplus ones: twice the warning per call pair in what log() adds,
// and the row's nil default. Every disagreement as one line of text.
std::vector<std::string> walkMembers(const std::vector<ManifestRow>& rows,
                                     const std::function<std::vector<std::string>(const std::string&)>& othersFor,
                                     const std::function<std::string()>& log);
