// The names of described design-namespace nodes, as `v2_design shell`
// answers `describe`, and the checks that no two nodes share one: each
// descriptor and each visible name is one node's, and a design node's
// visible name is its SystemC name unless a member of its parent's class is
// that very object and its default name gave way to the member's.
//
// Excepted, as the namespace defines them: the overloads of a method share
// a path and a visible name (their descriptors hold the mangled names, and
// an undecided path describes as none), and so does what is below them
// (left out here); a TLM socket's binding N and socket binding N share the
// visible name "SOCKET(N)" (their kinds, paths and descriptors differ).
#ifndef TESTS_SYSTEMC_REAL_NODENAMES_H
#define TESTS_SYSTEMC_REAL_NODENAMES_H

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace node_names {

struct DescribedNode {
    std::string path;
    std::string descriptor;
    std::string visible;
    std::string systemc;
    std::string kind;
};

inline bool belowAMethod(const std::string& path) {
    return path.find(".(method)") != std::string::npos;
}

// Design-node kinds: their visible names are SystemC names.
inline bool isDesignNode(const std::string& kind) {
    static const std::set<std::string> kinds = {
        "module",        "hierchannel",         "port",     "export",  "initiator_socket",
        "target_socket", "primchannel",         "fifo",     "channel", "event",
        "process",       "sc_object_attribute", "interface"};
    return kinds.count(kind) != 0;
}

// Checks the names of `nodes`; `renamed` maps the SystemC name of each
// design node whose visible name differs from it to that visible name.
inline void expectUniqueNames(const std::vector<DescribedNode>& nodes,
                              const std::map<std::string, std::string>& renamed) {
    std::map<std::string, std::vector<const DescribedNode*>> byVisible, byDescriptor;
    std::map<std::string, std::string> differing;
    for (const DescribedNode& node : nodes) {
        if (belowAMethod(node.path)) continue;
        byVisible[node.visible].push_back(&node);
        byDescriptor[node.descriptor].push_back(&node);
        if (isDesignNode(node.kind) && node.visible != node.systemc)
            differing[node.systemc] = node.visible;
    }
    for (const auto& named : byDescriptor)
        EXPECT_EQ(named.second.size(), 1u) << "descriptor " << named.first;
    for (const auto& named : byVisible) {
        if (named.second.size() == 1) continue;
        // Only a socket's binding N with its socket binding N.
        const bool socketBindings = named.second.size() == 2 &&
                                    named.second[0]->kind == "binding" &&
                                    named.second[1]->kind == "tlm_socket_binding";
        EXPECT_TRUE(socketBindings)
            << "visible name " << named.first << " of " << named.second.size() << " nodes, first "
            << named.second[0]->path << ", then " << named.second[1]->path;
    }
    EXPECT_EQ(differing, renamed);
}

}  // namespace node_names

#endif  // TESTS_SYSTEMC_REAL_NODENAMES_H
