// The design description of a design table (DescriptionWriter.h).
#include "design/DescriptionWriter.h"

#include <cstdio>
#include <vector>

namespace _jyx_telva_v2 {
namespace runtime {
namespace {

const char* kindWord(ElementKind kind) {
    switch (kind) {
        case ElementKind::Port:
            return "port";
        case ElementKind::Module:
            return "module";
        case ElementKind::HierarchicalChannel:
            return "hchannel";
        case ElementKind::PrimitiveChannel:
            return "prim";
        case ElementKind::Process:
            return "process";
        case ElementKind::Export:
            return "export";
        case ElementKind::Channel:
            return "channel";
        case ElementKind::ScInterface:
            return "interface";
        case ElementKind::Event:
            return "event";
        case ElementKind::Attribute:
            return "attribute";
        case ElementKind::InitiatorSocket:
            return "isocket";
        case ElementKind::TargetSocket:
            return "tsocket";
        case ElementKind::SocketPair:
            return "pair";
        default:
            return "unknown";
    }
}

bool hasOwnName(ElementKind kind) {
    return kind != ElementKind::HierarchicalChannel && kind != ElementKind::ScInterface &&
           kind != ElementKind::Attribute && kind != ElementKind::SocketPair;
}

// Parents that come from a link of their own (the implementing module, a
// binding) or that a pair does not have.
bool parentFromLinks(ElementKind kind) {
    return kind == ElementKind::HierarchicalChannel || kind == ElementKind::ScInterface ||
           kind == ElementKind::SocketPair;
}

std::string number(std::uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    return text;
}

// Keys of what has no SystemC name hold a blank, which SystemC's names
// never do (it substitutes "_"): they cannot meet an object's name.
const char kDesignKey[] = "design top";

// The longest SystemC name that is its object's key. A key and a parent's
// key are written on each line: with the names of a design thousands of
// levels deep the lines would grow past what the tool reads (64 KiB) and the
// description with the square of the depth.
const std::size_t kLongestNameKey = 256;

class Writer {
  public:
    Writer(const DesignTable& table, std::ostream& out) : table(table), out(out) {
        const std::vector<DesignEntry>& entries = table.entries();
        attributes.resize(entries.size());
        pairs.resize(entries.size());
        lengths.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const DesignEntry& entry = entries[i];
            if (entry.kind == ElementKind::Attribute && entry.parent >= 0) {
                attributes[entry.parent].push_back(int(i));
            }
            if (entry.kind == ElementKind::SocketPair) {
                for (int socket : entry.initiators) pairs[socket].push_back(int(i));
                for (int socket : entry.targets) pairs[socket].push_back(int(i));
            }
        }
    }

    void write() {
        out << "design " << descriptionWord(kDesignKey) << " separator .\n";
        for (std::size_t i = 0; i < table.entries().size(); ++i) element(int(i));
    }

  private:
    std::string key(int index) {
        if (hasOwnName(table.entries()[index].kind) && nameLength(index) <= kLongestNameKey)
            return table.pathOf(index);
        return "element " + std::to_string(index);
    }

    // The length of the SystemC name of the entry `index` (one with a name
    // of its own) as pathOf makes it, kept for the entries below it: a loop
    // up to the first entry whose length is known, then back down.
    std::size_t nameLength(int index) {
        const std::vector<DesignEntry>& entries = table.entries();
        std::vector<int> up;
        for (int at = index; at >= 0 && lengths[at] == 0; at = entries[at].parent) up.push_back(at);
        for (auto at = up.rbegin(); at != up.rend(); ++at) {
            const int parent = entries[*at].parent;
            lengths[*at] = entries[*at].baseName.size() + 1 + (parent < 0 ? 0 : lengths[parent]);
        }
        return lengths[index] - 1;
    }

    void option(const char* name, const std::string& value) {
        if (!value.empty()) out << ' ' << name << ' ' << descriptionWord(value);
    }
    void option(const char* name, std::uintptr_t value) {
        if (value != 0) out << ' ' << name << ' ' << number(value);
    }
    void option(const char* name, int value) {
        if (value != 0) out << ' ' << name << ' ' << value;
    }
    // The running data: the record's words.
    void words(const std::uint32_t* word, int count) {
        out << " rundata";
        for (int i = 0; i < count; ++i) out << ' ' << word[i];
    }
    void keys(const char* name, const std::vector<int>& entries) {
        for (int entry : entries) out << ' ' << name << ' ' << descriptionWord(key(entry));
    }

    void element(int index) {
        const DesignEntry& entry = table.entries()[index];
        out << kindWord(entry.kind) << ' ' << descriptionWord(key(index));
        if (entry.kind == ElementKind::SocketPair) {
            keys("initiator", entry.initiators);
            keys("target", entry.targets);
            if (entry.forward >= 0) keys("forward", {entry.forward});
            if (entry.backward >= 0) keys("backward", {entry.backward});
            out << '\n';
            return;
        }
        out << ' ' << descriptionWord(entry.baseName);
        if (entry.parent >= 0 && !parentFromLinks(entry.kind)) keys("parent", {entry.parent});
        option("type", entry.typeName);
        option("addr", entry.address);
        switch (entry.kind) {
            case ElementKind::Process:
                option("ptype", entry.subKind);
                if (entry.processRunState != nullptr) {
                    words(entry.processRunState->word, 9);
                    option("rdaddr", reinterpret_cast<std::uintptr_t>(entry.processRunState));
                }
                break;
            case ElementKind::Event:
                if (entry.eventRunState != nullptr) {
                    words(entry.eventRunState->word, 3);
                    option("rdaddr", reinterpret_cast<std::uintptr_t>(entry.eventRunState));
                }
                break;
            case ElementKind::Port:
            case ElementKind::InitiatorSocket:
                option("sub", entry.subKind);
                option("iftype", entry.interfaceTypeName);
                keys("bind", entry.bound);
                break;
            case ElementKind::Export:
            case ElementKind::TargetSocket:
                if (entry.kind == ElementKind::TargetSocket) {
                    option("sub", entry.subKind);
                }
                keys("bind", entry.bound);
                break;
            case ElementKind::Module:
                option("sub", entry.subKind);  // 2: a TLM tracer
                break;
            case ElementKind::HierarchicalChannel:
                option("sub", entry.subKind);
                option("iface", entry.interfaceAddress);
                keys("module", {entry.module});
                break;
            case ElementKind::PrimitiveChannel:
                option("sub", entry.subKind);
                option("chan", entry.channelAddress);
                option("iface", entry.interfaceAddress);
                option("event", entry.defaultEvent);
                option("posedge", entry.posedgeEvent);
                option("negedge", entry.negedgeEvent);
                // Written even when 0 (an element type no reader knows); a
                // negative size (an unbounded tlm_fifo) as its 32 bits.
                if (entry.fifo) out << " size " << std::uint32_t(entry.fifoSize);
                break;
            case ElementKind::Channel:
            case ElementKind::ScInterface:
                option("iface", entry.interfaceAddress);
                break;
            case ElementKind::Attribute:
                option("dtype", entry.dataTypeName);
                option("data", entry.dataAddress);
                option("sub", entry.subKind);
                break;
            default:
                break;
        }
        if (entry.kind == ElementKind::InitiatorSocket || entry.kind == ElementKind::TargetSocket) {
            keys("pairs", pairs[index]);
            keys("attr", attributes[index]);
        }
        out << '\n';
    }

    const DesignTable& table;
    std::ostream& out;
    std::vector<std::vector<int>> attributes;  // by socket entry
    std::vector<std::vector<int>> pairs;       // by socket entry
    std::vector<std::size_t> lengths;          // by entry: nameLength + 1, 0 until known
};

bool needsQuotes(const std::string& text) {
    if (text.empty() || text == "-" || text[0] == '#') return true;
    for (unsigned char c : text) {
        if (c <= ' ' || c >= 0x7f || c == '"' || c == '\\') return true;
    }
    return false;
}

}  // namespace

std::string descriptionWord(const std::string& text) {
    if (!needsQuotes(text)) return text;
    std::string word = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            word += '\\';
            word += char(c);
        } else if (c == '\n') {
            word += "\\n";
        } else if (c == '\t') {
            word += "\\t";
        } else if (c < ' ' || c >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            word += escape;
        } else {
            word += char(c);
        }
    }
    return word + "\"";
}

void writeDescription(const DesignTable& table, std::ostream& out) { Writer(table, out).write(); }

}  // namespace runtime
}  // namespace _jyx_telva_v2
