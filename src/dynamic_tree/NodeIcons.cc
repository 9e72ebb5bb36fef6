// The icons of a row (see NodeIcons.h).
#include "dynamic_tree/NodeIcons.h"

#include <vector>

#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {
namespace impl {

using _jyx_telva_utl::String;

// One set of image names in insertion order. The sets hold a handful of
// names (a picture and its badges): a vector searched linearly.
class IconSet {
  public:
    void add(const char* icon) {
        // Searching before appending keeps each name once and at its first position: adding a, b,
        // a leaves a, b.
        if (find(icon) == names.end()) names.push_back(String(icon));
    }
    void remove(const char* icon) {
        auto found = find(icon);
        // Erasing keeps the order of the remaining names. An absent name must stop here, because
        // erasing end() is undefined.
        if (found != names.end()) names.erase(found);
    }
    void addAll(const IconSet& other) {
        // Adding a set to itself is harmless: add finds every name already present, so the vector
        // being walked never grows.
        for (const String& name : other.names) add(name.c_str());
    }
    bool empty() const { return names.empty(); }
    _jyx_telva_tcl::utl::TclObject toList() const {
        _jyx_telva_tcl::utl::TclObject list;
        list.makeEmptyList();
        for (const String& name : names) list << name;
        return list;
    }

  private:
    // String's equality against a C string: same pointer (both null
    // included) or equal texts.
    std::vector<String>::iterator find(const char* icon) {
        for (auto i = names.begin(); i != names.end(); ++i) {
            if (*i == icon) return i;
        }
        return names.end();
    }

    std::vector<String> names;
};

// All members are values, so the implicit copy constructor and assignment copy both sets and the
// flag. The deep copies of NodeIcons rest on this.
class NodeIconsImpl {
  public:
    NodeIconsImpl() : empty(true) {}

    IconSet openIcons;
    IconSet closeIcons;
    // Kept apart from the sets' own emptiness: adding a name and removing it again leaves two
    // empty sets but a false flag, which asks for no icon rather than for no change.
    bool empty;
};

}  // namespace impl

using _jyx_telva_tcl::utl::TclObject;

NodeIcons::NodeIcons() : implementation(new impl::NodeIconsImpl) {}

// Delegating to the default constructor allocates the sets first. The object then counts as
// constructed, so the destructor frees them if an add throws.
NodeIcons::NodeIcons(const char* icon) : NodeIcons() {
    addOpenIcon(icon);
    addCloseIcon(icon);
}

NodeIcons::NodeIcons(const char* openIcon, const char* closeIcon) : NodeIcons() {
    addOpenIcon(openIcon);
    addCloseIcon(closeIcon);
}

NodeIcons::NodeIcons(const NodeIcons& other)
    : implementation(new impl::NodeIconsImpl(*other.implementation)) {}

NodeIcons& NodeIcons::operator=(const NodeIcons& other) {
    if (this != &other) *implementation = *other.implementation;
    return *this;
}

NodeIcons::~NodeIcons() { delete implementation; }

NodeIcons& NodeIcons::addOpenIcon(const char* icon) {
    implementation->empty = false;
    implementation->openIcons.add(icon);
    return *this;
}

NodeIcons& NodeIcons::addCloseIcon(const char* icon) {
    implementation->empty = false;
    implementation->closeIcons.add(icon);
    return *this;
}

NodeIcons& NodeIcons::removeOpenIcon(const char* icon) {
    implementation->empty = false;
    implementation->openIcons.remove(icon);
    return *this;
}

NodeIcons& NodeIcons::removeCloseIcon(const char* icon) {
    implementation->empty = false;
    implementation->closeIcons.remove(icon);
    return *this;
}

bool NodeIcons::isEmpty() const { return implementation->empty; }

TclObject NodeIcons::getOpenIcons() const { return implementation->openIcons.toList(); }

TclObject NodeIcons::getCloseIcons() const { return implementation->closeIcons.toList(); }

NodeIcons& NodeIcons::operator+=(const NodeIcons& other) {
    // The flag can only go from true to false here. An empty value plus one holding a name becomes
    // non-empty, while a non-empty value stays so whatever is added.
    if (implementation->empty) implementation->empty = other.implementation->empty;
    implementation->openIcons.addAll(other.implementation->openIcons);
    implementation->closeIcons.addAll(other.implementation->closeIcons);
    return *this;
}

NodeIcons NodeIcons::operator+(const NodeIcons& other) const {
    NodeIcons sum(*this);
    sum += other;
    return sum;
}

namespace {

// The name of the image combining the set's names; an empty element for an
// empty set or a failed combination.
TclObject combinedImage(const impl::IconSet& set) {
    // An empty set is answered without evaluating any Tcl.
    if (set.empty()) return TclObject("");
    TclObject command;
    command << "::UI::getcombinedimage" << set.toList();
    TclObject image = command.eval();
    // A failed evaluation still yields an element, so the open image stays first and the close
    // image second in getFullIconList.
    return image.isNull() ? TclObject("") : image;
}

}  // namespace

TclObject NodeIcons::getFullIconList() const {
    TclObject list;
    list.makeEmptyList();
    // No elements at all means "leave the icons alone", unlike the two empty elements that a
    // non-empty value with empty sets gives.
    if (implementation->empty) return list;
    list << combinedImage(implementation->openIcons) << combinedImage(implementation->closeIcons);
    return list;
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
