// TLM socket pairs and their root (systemc/SocketPairHandle.h).
#include "systemc/SocketPairHandle.h"

#include <string>
#include <vector>

#include "afs/ChildFinder.h"
#include "afs/HandleAFSKinds.h"
#include "lambda/LambdaKinds.h"
#include "systemc/Introspection.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"

namespace _jyx_telva_v2 {
namespace systemc {

using design::DesignElementPointer;

namespace {

// The key is looked up on the first call and kept in a static for later ones. The root and its
// pairs both return it, so a key alone does not tell them apart; matchHandle does that by name.
uint64_t pairKey() {
    static const uint64_t key =
        HandleAFSKinds::getAFSKindKey(HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND);
    return key;
}

// A null path becomes an empty string, so a pair with one part unset still gets a name, such as
// "=>top.mem.tsock".
std::string pathOf(const DesignElementPointer& element) {
    String path = element.getDesignElementPath();
    return path.isNull() ? std::string() : std::string(path.c_str());
}

}  // namespace

// ---- SummaryReportTransactionResolver ------------------------------------------------------

SummaryReportTransactionResolver::SummaryReportTransactionResolver(
    TransactionSummaryReportData* summary)
    : summary(summary) {}

SummaryReportTransactionResolver::~SummaryReportTransactionResolver() {}

bool SummaryReportTransactionResolver::writeSingleTransaction(wave_db::DbTlmTransaction* t,
                                                              uint64_t now, uint32_t) {
    // The checks down to the latency come before any write to the summary, so a refused
    // transaction leaves no partial counts behind.
    if (t == nullptr || summary == nullptr || now < t->startTime) return false;
    // End 0 counts as unfinished only when the start is not 0. A transaction with both at 0 passes
    // and is counted with latency 0.
    if (t->endTime == 0 && t->startTime != 0) return false;
    // An end before the start would read as a huge unsigned latency.
    if (t->endTime < t->startTime) return false;
    // The subtraction is done on the integer times and only the result is widened: start 100 and
    // end 130 give 30.
    const long double latency = static_cast<long double>(t->endTime - t->startTime);
    // Two reads of latency 30 and 50 leave maxReadLatency 50, totalReadLatency 80 and readCount 2,
    // from which a reader can work out the mean of 40.
    if (t->isRead) {
        if (latency > summary->maxReadLatency) summary->maxReadLatency = latency;
        summary->totalReadLatency += latency;
        summary->readCount += 1;
        summary->totalReadBytes += t->size;
    } else {
        if (latency > summary->maxWriteLatency) summary->maxWriteLatency = latency;
        summary->totalWriteLatency += latency;
        summary->totalWriteBytes += t->size;
    }
    // Counts both directions, and is the only count that a write raises: 5 here with a readCount
    // of 2 means 3 writes.
    summary->transactionCount += 1;
    return true;
}

// ---- SocketPairsRootHandle ---------------------------------------------------------------------

const char* const SocketPairsRootHandle::kName = "_socket_pairs_root_";

// Accessible is a virtual base, so this most derived class has to initialise it itself; null gives
// the root no value path.
SocketPairsRootHandle::SocketPairsRootHandle(const DesignRootHandle* root)
    : Accessible(nullptr), Handle(root) {}

SocketPairsRootHandle::~SocketPairsRootHandle() {}

void SocketPairsRootHandle::createSocketPairChildren() const {
    const Introspection* introspection = getIntrospection();
    if (introspection == nullptr) return;
    // Keeps a reference to this root until the method returns, while its children are being
    // removed and added.
    _jyx_telva_object::ConstObjRef<SocketPairsRootHandle> hold(this);
    // The pairs of an earlier call leave the children (held until then).
    struct Earlier : afs::AFSNodeCollector {
        bool collect(const afs::AFSNode* node) override {
            const Handle* handle = node->getAFSHandle();
            // The cast of a null handle gives null, so a node without a handle is passed over, as
            // is a child of another type.
            if (dynamic_cast<const TLMSocketPairHandle*>(handle) != nullptr)
                pairs.push_back(handle);
            return true;
        }
        std::vector<_jyx_telva_object::ConstObjRef<Handle>> pairs;
    } earlier;
    // The old pairs are gathered first and removed in a second loop, so the child list does not
    // change while it is being walked.
    getAFSChildrenWithoutCreation(earlier);
    for (const auto& pair : earlier.pairs) replaceAFSChild(pair, nullptr);
    for (const DesignElementPointer& element : introspection->getSocketPairElements()) {
        // The reference is taken as soon as the pair is made and lasts through both calls below,
        // so the pair stays alive while it is linked and registered.
        _jyx_telva_object::ConstObjRef<TLMSocketPairHandle> pair =
            new TLMSocketPairHandle(this, element);
        addChild(pair);
        introspection->addSocketPairHandle(pair, element);
    }
}

String SocketPairsRootHandle::getHandleAFSKind() const {
    return HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND;
}

uint64_t SocketPairsRootHandle::getHandleAFSKey() const { return pairKey(); }

String SocketPairsRootHandle::getHandleSerializationName() const { return getSimpleVisibleName(); }

String SocketPairsRootHandle::getSimpleVisibleName() const { return String(kName); }

void SocketPairsRootHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    out << kName;
}

// Any name when socket pairs are asked for (a descriptor's {x NAME}); its
// own name for a lookup of other or all kinds, so that an unknown name of a
// hierarchical path does not answer the root.
bool SocketPairsRootHandle::matchHandle(ChildFinder& finder) const {
    if (finder.getKey() == pairKey()) return true;
    return finder.matchName(getSimpleVisibleName());
}

void SocketPairsRootHandle::dispatch(HandleVisitor& visitor) const { visitor.visitHandle(this); }

// ---- TLMSocketPairHandle ------------------------------------------------------------------------

DesignNodeHandle::DesignNodeHandle(const SocketPairsRootHandle* parent,
                                   const DesignElementPointer& element)
    : Handle(parent), element(element) {}

// Static because the constructor calls it in its initialiser list, before the pair's own bases
// exist; the types data therefore comes from the root passed in.
const types::LambdaAndType* TLMSocketPairHandle::computeLambdaAndTypeParameter(
    const Handle* handle) {
    if (handle == nullptr || handle->getTypesData() == nullptr) return nullptr;
    // "i" is the mangled name of int.
    return new types::LambdaAndType(new lambda::FixedPointerLambda(0),
                                    types::TypePointer(handle->getTypesData(), String("i")));
}

// The resolver keeps a pointer to this object's own summary, so it must not be used after the pair
// is gone. The summary is declared before the resolver and is therefore initialised first.
TLMSocketPairHandle::TLMSocketPairHandle(const SocketPairsRootHandle* root,
                                         const DesignElementPointer& element)
    : Accessible(computeLambdaAndTypeParameter(root)),
      DesignNodeHandle(root, element),
      resolver(&summary),
      numberOfTracks(1) {
    setTraceOrigin(0);
    setAccessType(37);
}

TLMSocketPairHandle::~TLMSocketPairHandle() {}

// The number starts at 1 and never falls: asking for 3 stores 3 and returns true, and asking for 2
// afterwards returns false. The field is mutable, so this works through a const handle.
bool TLMSocketPairHandle::updateNumberOfTransactionsTracks(uint32_t n) const {
    if (numberOfTracks >= n) return false;
    numberOfTracks = n;
    return true;
}

String TLMSocketPairHandle::getHandleAFSKind() const {
    return HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND;
}

uint64_t TLMSocketPairHandle::getHandleAFSKey() const { return pairKey(); }

String TLMSocketPairHandle::getHandleSerializationName() const { return getSimpleVisibleName(); }

String TLMSocketPairHandle::getSimpleVisibleName() const {
    const DesignElementPointer& element = getDesignElement();
    // A module has no socket ends to ask for, so its own path stands alone before the arrow. The
    // name is built anew on each call.
    if (element.isModule()) return String((pathOf(element) + "=>").c_str());
    return String((pathOf(element.getTLMInitiatorSocketFromSocketPair()) + "=>" +
                   pathOf(element.getTLMTargetSocketFromSocketPair()))
                      .c_str());
}

void TLMSocketPairHandle::printVisibleName(_jyx_telva_utl::OutputStream& out) const {
    out << getSimpleVisibleName();
}

String TLMSocketPairHandle::getHandleAFSCanonicalName() const {
    return HandleAFSKinds::TLM_SOCKET_PAIR_AFS_KIND;
}

bool TLMSocketPairHandle::matchHandle(ChildFinder& finder) const {
    // Unlike the root, a pair has no shortcut for a matching key, so a lookup by kind with another
    // pair's name passes it over.
    return finder.matchName(getSimpleVisibleName());
}

// Does nothing, so a pair made over a module does not list that module's contents a second time
// below itself.
void TLMSocketPairHandle::createAFSChildren() const {}

// A pair is no design node of the user's: a visitor of design nodes does
// not receive it through visitDesignNodeHandle, every visitor sees it as a
// plain handle (visitHandle).
void TLMSocketPairHandle::dispatch(HandleVisitor& visitor) const { visitor.visitHandle(this); }

// Each call makes a new creator for this pair; none is kept here.
AccessCreator* TLMSocketPairHandle::createAccessCreator() const {
    return new TLMTransactionAccessCreator(this);
}

}  // namespace systemc
}  // namespace _jyx_telva_v2
