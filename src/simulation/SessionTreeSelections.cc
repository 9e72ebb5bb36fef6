// Tree selections acquired into waves, and the sizes of standard containers
// asked of the debugger before their acquisition (see
// SessionTreeSelections.h).
#include "simulation/SessionTreeSelections.h"

#include <cstring>
#include <vector>

#include "afs/AFS.h"
#include "companions/wave/WaveObject.h"
#include "document/Document.h"
#include "document/tcl/StorableModels.h"
#include "simulation/AcquisitionModel.h"
#include "simulation/KeptModel.h"
#include "simulation/SimulationSession.h"
#include "simulation/TraceModel.h"
#include "simulation/WatcherModel.h"
#include "systemc/Introspection.h"
#include "systemc/ObjectAttributeHandle.h"
#include "systemc/containers/StlRootHandle.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using systemc::Handle;
using systemc::StlRootHandleBase;

namespace {

// An answer of ">..." (more than the debugger counts).
const unsigned long kOverflowSize = 1024;
// Answers from here on are no size.
const unsigned long kMaxSize = 1000000;
// The most sizes one array asks at its top level (101, not 100: kept so).
const int kMaxArrayRootRequests = 101;

// The size a watch answer gives: '>' first is kOverflowSize; decimal digits
// only, below kMaxSize, are that number; anything else (also nothing) is no
// size.
bool sizeOfAnswer(const String& answer, unsigned long& size) {
    // An empty text is refused here because the digit loop below would run zero times on it and
    // report a size of 0.
    if (answer.isNull() || answer.isEmpty()) return false;
    const char* text = answer.c_str();
    // Only the first character counts: whatever follows '>' is not read, so ">200" and ">5000"
    // both give 1024.
    if (text[0] == '>') {
        size = kOverflowSize;
        return true;
    }
    unsigned long value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        // The limit is tested after every digit, so a long answer is refused before value can
        // overflow. "1024" goes 1, 10, 102, 1024 and is accepted; "1000000" reaches the limit at
        // its seventh digit and is refused. A sign or a blank fails the test above.
        value = value * 10 + unsigned(*p - '0');
        if (value >= kMaxSize) return false;
    }
    // size is written only on success; after a false return the caller still has the value it set
    // before.
    size = value;
    return true;
}

// The container root of the handle a descriptor names; null when either is
// missing.
const StlRootHandleBase* rootOfDescriptor(SimulationSession* session, const TclObject& descriptor) {
    systemc::Introspection* introspection =
        session != nullptr ? session->getIntrospection() : nullptr;
    if (introspection == nullptr) return nullptr;
    const Handle* handle = introspection->getHandle(nullptr, descriptor);
    return handle != nullptr ? handle->getStlRoot() : nullptr;
}

// The size child of the root of a handle; null when there is none.
const Handle* sizeHandleOf(const Handle* handle) {
    // A null handle is accepted, so callers can pass the result of a handle lookup straight in and
    // test only the final pointer.
    const StlRootHandleBase* root = handle != nullptr ? handle->getStlRoot() : nullptr;
    return root != nullptr ? root->getSizeHandle() : nullptr;
}

// Keeps {descriptor size} as the one pair of that descriptor in the
// document's StlAcquiredSizeList.
void keepAcquiredSize(SimulationSession* session, const TclObject& descriptor, unsigned long size) {
    Document* document = session != nullptr ? session->getDocument() : nullptr;
    auto* sizes =
        document != nullptr ? document->getModel(Interfaces::StlAcquiredSizeList) : nullptr;
    if (sizes == nullptr) return;
    // The loop walks the list returned here, while erase and insert go to the model. Descriptors
    // are compared by their text. With {D 3} in the model, keeping 5 for D erases {D 3} and then
    // inserts {D 5}.
    const TclObject members = sizes->serialize();
    const String key(descriptor.getString());
    for (int i = 0; i < members.getElementCount(); ++i) {
        const TclObject member = members.getElement(i);
        // The loop goes on after a match, so every older pair of this descriptor is gone before
        // the new one is inserted.
        if (String(member.getElement(0).getString()) == key) sizes->erase(member);
    }
    TclObject pair;
    pair.makeEmptyList();
    pair << descriptor << static_cast<long long>(size);
    sizes->insert(pair);
}

// acquireData of `items` (default mode) handed to the wave `title`, shown.
void acquireIntoWave(SimulationSession* session, const String& title, const TclObject& items) {
    if (session == nullptr) return;
    // This text is what the wave receives when the session has no acquisition model; the wave is
    // shown in that case too.
    TclObject signals("null");
    if (auto acquisition = keptModel<AcquisitionModel>(session))
        signals = acquisition->acquireData(items, SimulationSession::Acquire::DEFAULT);
    _jyx_telva_wave::WaveObject wave(title);
    wave.acquire(signals);
    wave.show();
}

// The document's watch model; null without it.
WatcherModel* watcherOf(SimulationSession* session) {
    Document* document = session != nullptr ? session->getDocument() : nullptr;
    return document != nullptr ? document->getModel(WatcherModel::ID) : nullptr;
}

// ---- One container root ----------------------------------------------------

class StlRootsSizeUpdater : public WatcherModel::WatchRequest {
  public:
    // The caller has to put the new request into preservedRequests before giving it to the watch
    // model, whose weak reference would not keep it alive.
    StlRootsSizeUpdater(char radix, const TclObject& descriptor, const String& waveTitle,
                        SimulationSession* session)
        : descriptor(descriptor), waveTitle(waveTitle), session(session) {
        // The parameter hides the inherited member of the same name, hence the explicit this.
        this->radix = radix;
    }
    ~StlRootsSizeUpdater() override;

    // The requests waiting for their answers (the watch model holds them
    // weakly). Made on first use, kept until exit.
    static std::vector<ObjRef<StlRootsSizeUpdater>>& preservedRequests() {
        static auto* requests = new std::vector<ObjRef<StlRootsSizeUpdater>>;
        return *requests;
    }

    void valueReady() override {
        // Declared first so that it is destroyed last: the request stays listed through the size
        // handling and the acquisition, and leaves the list even if one of them throws.
        Answered answered(this);
        unsigned long size = 0;
        if (sizeOfAnswer(result, size)) {
            // This is null once the session has ended. The helpers called with it, here and in
            // acquire(), all accept a null session and then do nothing, so no separate test is
            // needed.
            SimulationSession* live = session;
            if (const StlRootHandleBase* root = rootOfDescriptor(live, descriptor))
                root->prepareForSize(size);
            if (size != 0) keepAcquiredSize(live, descriptor, size);
        }
        // Outside the size test on purpose: an answer that is no size still leads to the
        // acquisition, just as a missing value does.
        acquire();
    }
    void valueMissing() override {
        Answered answered(this);
        acquire();
    }

  private:
    // Takes the request out of preservedRequests at the end of an answer,
    // however it ends (it stays alive until the next finalization pass).
    class Answered {
      public:
        explicit Answered(StlRootsSizeUpdater* request) : request(request) {}
        ~Answered() {
            auto& list = preservedRequests();
            for (auto it = list.begin(); it != list.end(); ++it) {
                // The erase invalidates the iterator, so the loop has to stop right after it.
                if (*it == request) {
                    list.erase(it);
                    break;
                }
            }
        }

      private:
        StlRootsSizeUpdater* request;
    };

    void acquire() {
        // The outer list is the list of items, the inner one the single item {descriptor ""}.
        // Unlike the item of an array, it carries no name as a third element.
        acquireIntoWave(session, waveTitle,
                        TclObject::listOf({TclObject::listOf({descriptor, ""})}));
    }

    TclObject descriptor;
    String waveTitle;
    WeakObjRef<SimulationSession> session;
};

StlRootsSizeUpdater::~StlRootsSizeUpdater() {}

// ---- An array of container roots -------------------------------------------

class StlArrayRootsSizeUpdater;

class StlArrayRootsAcquirer : public _jyx_telva_object::DefaultObject {
  public:
    StlArrayRootsAcquirer(const String& waveTitle, const TclObject& arrayDescriptor,
                          const String& name, SimulationSession* session)
        : waveTitle(waveTitle),
          arrayDescriptor(arrayDescriptor),
          name(name),
          pendingCount(0),
          session(session),
          nestedRootsWalked(false),
          nestedRootsFound(false) {}
    ~StlArrayRootsAcquirer() override;

    String waveTitle;
    // The size requests not answered yet (each holds the acquirer too).
    std::vector<ObjRef<StlArrayRootsSizeUpdater>> pendingRequests;
    // The array itself, which is what gets acquired in the end; the descriptors of its roots are
    // held by the requests.
    TclObject arrayDescriptor;
    String name;
    // Kept equal to the length of pendingRequests: a request's constructor raises both, and
    // answered() lowers both.
    int pendingCount;
    WeakObjRef<SimulationSession> session;
    // Set by the first walk for nested containers. Together with nestedRootsFound it saves useless
    // walks: if the first walk asked for no sizes, later answers skip theirs; once any walk has
    // asked for one, every later answer with a nonzero size walks below its own root.
    bool nestedRootsWalked;
    bool nestedRootsFound;

    // One request answered: out of the list; the last one acquires the array.
    void answered(StlArrayRootsSizeUpdater* request);
};

class StlArrayRootsSizeUpdater : public WatcherModel::WatchRequest {
  public:
    // Registers with `acquirer` (its list and pending count).
    StlArrayRootsSizeUpdater(const TclObject& descriptor, StlArrayRootsAcquirer* acquirer)
        : descriptor(descriptor), acquirer(acquirer) {
        // The same radix that acquireDataWithStlRoots passes for a single root; sizeOfAnswer reads
        // decimal digits only.
        radix = 'd';
        // From here the request and the acquirer hold each other. This cycle keeps both alive
        // while the watch model refers to the request only weakly, and answered() breaks it by
        // removing the list entry. A request that never reached answered() would keep both alive
        // and hold back the array.
        acquirer->pendingRequests.push_back(this);
        ++acquirer->pendingCount;
    }
    ~StlArrayRootsSizeUpdater() override;

    void valueReady() override;
    void valueMissing() override {
        ObjRef<StlArrayRootsAcquirer> owner = acquirer;
        // A missing value counts as an answer as well; otherwise the count would never reach zero
        // and the array would not be acquired.
        owner->answered(this);
    }

    TclObject descriptor;
    ObjRef<StlArrayRootsAcquirer> acquirer;
};

StlArrayRootsSizeUpdater::~StlArrayRootsSizeUpdater() {}

// Defined after both classes because destroying pendingRequests releases StlArrayRootsSizeUpdater
// objects, a type that is only declared where this class is defined.
StlArrayRootsAcquirer::~StlArrayRootsAcquirer() {}

// Every node below the walk's root passes.
class StlRootsFilter : public afs::AFSNodeCollector {
  public:
    bool collect(const afs::AFSNode*) override { return true; }
};

// Asks the size of every container root (with a size child) below `root`.
class StlRootsCollector : public afs::AFSNodeCollector {
  public:
    // The pointers are borrowed for a single traversal; valueReady holds the acquirer by reference
    // meanwhile.
    StlRootsCollector(const afs::AFSNode* root, StlArrayRootsAcquirer* acquirer,
                      WatcherModel* watcher)
        : root(root), acquirer(acquirer), watcher(watcher) {}
    bool collect(const afs::AFSNode* node) override {
        // The walk's root is the container whose size has just arrived. Asking for it again would
        // bring another answer, another walk and another request, without end.
        if (node == root || node == nullptr) return true;
        const Handle* handle = node->getAFSHandle();
        if (handle == nullptr || !handle->isStlRoot()) return true;
        const Handle* size = sizeHandleOf(handle);
        if (size == nullptr) return true;
        // The constructor registers the request with the acquirer, so the pending count has
        // already risen before the question is sent. The request remembers the container's
        // descriptor, while the debugger is asked for the one of its size child.
        ObjRef<StlArrayRootsSizeUpdater> request =
            new StlArrayRootsSizeUpdater(handle->getDescriptor(), acquirer);
        watcher->addRequest(size->getDescriptorString().c_str(), request);
        acquirer->nestedRootsFound = true;
        return true;
    }

  private:
    const afs::AFSNode* root;
    StlArrayRootsAcquirer* acquirer;
    WatcherModel* watcher;
};

void StlArrayRootsSizeUpdater::valueReady() {
    ObjRef<StlArrayRootsAcquirer> owner = acquirer;
    SimulationSession* live = owner->session;
    unsigned long size = 0;
    if (sizeOfAnswer(result, size)) {
        const Handle* handle = nullptr;
        if (systemc::Introspection* introspection =
                live != nullptr ? live->getIntrospection() : nullptr)
            handle = introspection->getHandle(nullptr, descriptor);
        const StlRootHandleBase* root = handle != nullptr ? handle->getStlRoot() : nullptr;
        // This has to come before the walk below, which looks for containers inside the elements
        // that the new size brings.
        if (root != nullptr) root->prepareForSize(size);
        if (size != 0) {
            // Containers nested in the elements just made: their sizes too.
            WatcherModel* watcher = watcherOf(live);
            if (handle != nullptr && watcher != nullptr &&
                (!owner->nestedRootsWalked || owner->nestedRootsFound)) {
                owner->nestedRootsWalked = true;
                StlRootsFilter filter;
                StlRootsCollector collector(handle, owner, watcher);
                handle->traverseAFSTree(filter, collector);
            }
            keepAcquiredSize(live, descriptor, size);
        }
    }
    // Last on purpose: nested requests have registered by now, so the count cannot drop to zero
    // while they are open. With one root pending and two nested ones found, the count goes from 1
    // to 3, then to 2 here, and the array waits for both.
    owner->answered(this);
}

void StlArrayRootsAcquirer::answered(StlArrayRootsSizeUpdater* request) {
    // Held for this call: the list may hold the last reference to the
    // request, which holds the last one to this acquirer.
    ObjRef<StlArrayRootsAcquirer> self = this;
    ObjRef<StlArrayRootsSizeUpdater> held = request;
    for (auto it = pendingRequests.begin(); it != pendingRequests.end(); ++it) {
        if (*it == request) {
            pendingRequests.erase(it);
            // Lowered only when an entry was really removed, which keeps the count in step with
            // the list.
            --pendingCount;
            break;
        }
    }
    if (pendingCount != 0) return;
    TclObject item;
    item.makeEmptyList();
    item << arrayDescriptor << "" << name;
    acquireIntoWave(session, waveTitle, TclObject::listOf({item}));
}

}  // namespace

// ---- The operations ----------------------------------------------------------------

void acquireDescriptorsToWave(SimulationSession* session, const TclObject& descriptors,
                              const TclObject& treePaths, const String& waveTitle) {
    systemc::Introspection* introspection =
        session != nullptr ? session->getIntrospection() : nullptr;
    if (introspection == nullptr) return;
    TclObject items, roots, sockets, attributesToTrace;
    items.makeEmptyList();
    roots.makeEmptyList();
    sockets.makeEmptyList();
    attributesToTrace.makeEmptyList();
    const int count = descriptors.getElementCount();
    for (int i = 0; i < count; ++i) {
        const TclObject descriptor = descriptors.getElement(i);
        const Handle* handle = introspection->getHandle(nullptr, descriptor);
        // A descriptor without a handle is skipped, but i still advances, so the remaining rows
        // keep their own tree paths.
        if (handle == nullptr) continue;
        auto* attribute = dynamic_cast<const systemc::ScObjectAttributeHandle*>(handle);
        if (attribute != nullptr && attribute->isSocketAttribute()) {
            if (const Handle* socket = handle->getParentHandle()) {
                const TclObject socketDescriptor = socket->getDescriptor();
                bool known = false;
                // Several attributes of one socket may be selected; the socket is listed once.
                for (int j = 0; j < sockets.getElementCount() && !known; ++j)
                    known = sockets.getElement(j) == socketDescriptor;
                if (!known) sockets << socketDescriptor;
            }
            // Attributes that are traced already are left out, so the untrace at the end can only
            // touch traces this call asked for.
            if (!handle->isTraced()) attributesToTrace << descriptor;
            continue;
        }
        // Tested before isStlRoot: an array holding containers needs the sizes of all its roots
        // and is then acquired as one item, under the name of its row.
        TclObject arrayRoots = StlRootHandleBase::collectStlRootsFromArray(handle);
        if (arrayRoots.getElementCount() > 0) {
            acquireDataWithArrayStlRoots(
                session, arrayRoots, waveTitle, descriptor,
                TraceModel::getDescriptorCorrectedVisibleNameFromLogicalPath(
                    treePaths.getElement(i)));
        } else if (!handle->isStlRoot() || handle->hasPartialRange()) {
            TclObject item;
            item.makeEmptyList();
            item << descriptor << ""
                 << TraceModel::getDescriptorCorrectedVisibleNameFromLogicalPath(
                        treePaths.getElement(i));
            items << item;
        } else {
            // Whole containers wait for their size. One with a partial range took the branch above
            // and is acquired like a plain row, without a question to the debugger.
            roots << descriptor;
        }
    }
    if (attributesToTrace.getElementCount() > 0) {
        if (auto traces = keptModel<TraceModel>(session)) traces->trace(attributesToTrace);
    }
    if (sockets.getElementCount() == 0) {
        // Both calls may run for a mixed selection: the plain rows are acquired at once in a
        // single call, the containers later, one by one, as their answers arrive.
        if (roots.getElementCount() > 0) acquireDataWithStlRoots(session, roots, waveTitle);
        if (items.getElementCount() > 0) acquireIntoWave(session, waveTitle, items);
        return;
    }
    // A socket attribute in the selection: only the sockets are acquired.
    {
        // The block limits the life of this object to the nested call, so it is gone before the
        // untrace below.
        AcquisitionModel::SocketOnlyTraceMode socketOnly(true);
        TclObject noPaths;
        noPaths.makeEmptyList();
        // The sockets go through the same sorting as any selection. They come without tree paths,
        // so any name is derived from an absent list element.
        acquireDescriptorsToWave(session, sockets, noPaths, waveTitle);
    }
    typedef SimulationSession::Acquire Acquire;
    if (Acquire::stringToMode(String("default")) == Acquire::ACQUIRE_ONLY &&
        attributesToTrace.getElementCount() > 0) {
        if (auto traces = keptModel<TraceModel>(session)) traces->untrace(attributesToTrace);
    }
}

void acquireDataWithStlRoots(SimulationSession* session, const TclObject& rootDescriptors,
                             const String& waveTitle) {
    systemc::Introspection* introspection =
        session != nullptr ? session->getIntrospection() : nullptr;
    WatcherModel* watcher = watcherOf(session);
    if (introspection == nullptr || watcher == nullptr) return;
    const int count = rootDescriptors.getElementCount();
    for (int i = 0; i < count; ++i) {
        const TclObject descriptor = rootDescriptors.getElement(i);
        const Handle* size = sizeHandleOf(introspection->getHandle(nullptr, descriptor));
        if (size == nullptr) continue;
        ObjRef<StlRootsSizeUpdater> request =
            new StlRootsSizeUpdater('d', descriptor, waveTitle, session);
        // Listed before the request is handed over, since this list holds the only lasting
        // reference to it. Each root has a request of its own and leads to its own acquisition,
        // unlike the roots of an array.
        StlRootsSizeUpdater::preservedRequests().push_back(request);
        watcher->addRequest(size->getDescriptorString().c_str(), request);
    }
}

void acquireDataWithArrayStlRoots(SimulationSession* session, const TclObject& rootDescriptors,
                                  const String& waveTitle, const TclObject& arrayDescriptor,
                                  const String& name) {
    systemc::Introspection* introspection =
        session != nullptr ? session->getIntrospection() : nullptr;
    WatcherModel* watcher = watcherOf(session);
    if (introspection == nullptr || watcher == nullptr) return;
    ObjRef<StlArrayRootsAcquirer> acquirer =
        new StlArrayRootsAcquirer(waveTitle, arrayDescriptor, name, session);
    int asked = 0;
    const int count = rootDescriptors.getElementCount();
    // The limit applies to requests made, not to roots looked at: those without a size child do
    // not use it up. Of 300 roots that all have one, the first 101 are asked. Nested requests made
    // later by the collector are not counted here.
    for (int i = 0; i < count && asked < kMaxArrayRootRequests; ++i) {
        const TclObject descriptor = rootDescriptors.getElement(i);
        const Handle* size = sizeHandleOf(introspection->getHandle(nullptr, descriptor));
        if (size == nullptr) continue;
        ObjRef<StlArrayRootsSizeUpdater> request =
            new StlArrayRootsSizeUpdater(descriptor, acquirer);
        // Answers come from the event loop after this function has returned, so all requests of
        // the loop are registered before the first one is counted off.
        watcher->addRequest(size->getDescriptorString().c_str(), request);
        ++asked;
    }
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
