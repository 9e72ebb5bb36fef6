// The database set of an analysis window (see AnalogDatabaseSet.h).
#include "ui/analog_wave/AnalogDatabaseSet.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#include "analog_db/AnalogDatabase.h"
#include "analog_db/FileTable.h"
#include "analog_db/read/Segmenter.h"
#include "utl/Exception.h"
#include "utl/MathUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analog_wave {

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::StringBuffer;
using analog_db::AnalogDatabase;
using analog_db::FileTable;
using analog_db::GenericSegmenter;

// Each set takes the current number and leaves the next for its successor. The number starts the
// key of every y vector, so two sets that plot the same line get separate BLT vectors. The
// increment is not synchronised, which relies on sets being made on the main thread.
uint64_t AnalogDatabaseSet::nextUniqueNumber = 0;

AnalogDatabaseSet::AnalogDatabaseSet()
    : uniqueNumber(int64_t(nextUniqueNumber++)),
      startTime(0),
      endTime(0),
      numberOfPoints(0),
      changed(true),
      lastSegmentCut(0) {}

// The tables hold raw pointers, so destroying the maps alone would free neither the vectors nor
// the wrappers.
AnalogDatabaseSet::~AnalogDatabaseSet() { clear(); }

// ---- Runs ---------------------------------------------------------------------------------------

bool AnalogDatabaseSet::openRuns(const std::vector<String>& specifications) {
    // Duplicates and empty paths go first, because the size comparison below only means something
    // for distinct names: {a, a, ""} becomes {a}, which matches a set that holds just a.
    std::vector<String> runs;
    for (const String& specification : specifications)
        if (!specification.isEmpty() &&
            std::find(runs.begin(), runs.end(), specification) == runs.end())
            runs.push_back(specification);
    // With distinct names, equal sizes and every run found prove that both sides hold the same
    // runs. Order plays no part, so {b, a} matches a set opened as {a, b}.
    bool same = databases.size() == runs.size();
    for (const String& run : runs)
        if (databases.find(run) == databases.end()) same = false;
    if (same) return false;
    // This drops the registered lines as well as the runs, so after a true result the caller has
    // to register its lines again.
    clear();
    for (const String& run : runs) addRun(run);
    return true;
}

AnalogDatabaseSet::AnalogInDatabaseWrapper& AnalogDatabaseSet::addRun(const String& specification) {
    // The reference is to the map's own slot, which operator[] creates as null for a new path.
    // Assigning through it stores the wrapper without a second lookup.
    AnalogInDatabaseWrapper*& wrapper = databases[specification];
    if (wrapper == nullptr) wrapper = new AnalogInDatabaseWrapper(specification);
    return *wrapper;
}

std::vector<AnalogDatabaseSet::AnalogInDatabaseWrapper*> AnalogDatabaseSet::getRuns() const {
    std::vector<AnalogInDatabaseWrapper*> runs;
    runs.reserve(databases.size());
    for (const auto& entry : databases) runs.push_back(entry.second);
    return runs;
}

std::vector<AnalogDatabase*> AnalogDatabaseSet::getOpenDatabases() const {
    std::vector<AnalogDatabase*> open;
    for (const auto& entry : databases)
        if (entry.second != nullptr && entry.second->database != nullptr)
            open.push_back(entry.second->database);
    return open;
}

AnalogDatabase* AnalogDatabaseSet::getDatabase(const String& specification) const {
    AnalogInDatabaseWrapper* wrapper = getAnalogDatabase(specification);
    return wrapper != nullptr ? wrapper->database : nullptr;
}

bool AnalogDatabaseSet::reloadRun(const String& specification) {
    auto found = databases.find(specification);
    if (found == databases.end()) return false;
    // A reference to the slot, so that the replacement made below lands in the map itself.
    AnalogInDatabaseWrapper*& wrapper = found->second;
    if (wrapper->database != nullptr) {
        // The wrapper and its database object stay in place here, so pointers handed out by
        // getRuns or getDatabase keep their targets.
        wrapper->database->unload();
        wrapper->database->load();
    } else {
        // The new wrapper is built before the old one is deleted: if its constructor throws, the
        // slot still points to a live wrapper. The old one has a null database, so nothing goes
        // back to the file table. Pointers to the old wrapper are dead afterwards.
        AnalogInDatabaseWrapper* fresh = new AnalogInDatabaseWrapper(specification);
        delete wrapper;
        wrapper = fresh;
    }
    changed = true;
    return true;
}

// ---- Time ---------------------------------------------------------------------------------------

long double AnalogDatabaseSet::getViewResolution() const {
    long double resolution = 1.0L;
    for (AnalogDatabase* database : getOpenDatabases())
        resolution = std::max(resolution, database->getTimeResolution());
    return resolution;
}

unsigned long long AnalogDatabaseSet::convertTicks(unsigned long long ticks, long double from,
                                                   long double to) {
    // Besides saving work for equal resolutions, this keeps a zero `from` out of the division at
    // the end.
    if (from == 0 || from == to) return ticks;
    if (from > to) return ticks * _jyx_telva_utl::math::truncateToUnsigned64(from / to + 0.5L);
    // Here `to` is larger than `from`, so the rounded ratio is at least 1 and never divides by
    // zero. The division drops the remainder: 250 ticks from resolution 10 to 1000 have the ratio
    // 100 and give 2.
    return ticks / _jyx_telva_utl::math::truncateToUnsigned64(to / from + 0.5L);
}

unsigned long long AnalogDatabaseSet::toViewTicks(AnalogDatabase& database,
                                                  unsigned long long ticks) const {
    // The view's resolution is worked out anew from all open databases at each call, so opening or
    // reloading a run takes effect at once, at the cost of a pass over the set.
    return convertTicks(ticks, database.getTimeResolution(), getViewResolution());
}

unsigned long long AnalogDatabaseSet::getTotalRuntime() const {
    unsigned long long total = 0;
    for (AnalogDatabase* database : getOpenDatabases())
        total = std::max(total, toViewTicks(*database, database->getRuntime()));
    return total;
}

// ---- Lines --------------------------------------------------------------------------------------

void AnalogDatabaseSet::addAnalogLineDescriptor(const AnalogLineDescriptor& line) {
    changed = true;
    // The generation goes up even when the line is already registered, so a caller comparing
    // generations may refresh needlessly but does not miss a new line.
    ++linesGeneration;
    AnalogInDatabaseWrapper::addAnalogLineDescriptor(*this, line);
}

void AnalogDatabaseSet::addAnalogLineDescriptor(const String& specification,
                                                const TclObject& descriptor,
                                                analog_db::AnalogDatabaseLineKind kind) {
    addAnalogLineDescriptor(AnalogLineDescriptor(specification, descriptor, kind));
}

void AnalogDatabaseSet::clearData() {
    changed = true;
    ++linesGeneration;
    runsWithValues.clear();
    damagedLines.clear();
    averageData.clear();
    for (VectorMap* table : {&vectorData, &averageVectorData}) {
        // The tables own their vectors through raw pointers, so each is deleted before its table
        // is emptied. Pointers from getPointsVector and getAverageVectorData end here.
        for (auto& entry : *table) delete entry.second;
        table->clear();
    }
}

void AnalogDatabaseSet::clear() {
    clearData();
    for (auto& entry : databases) {
        // The database is given back first, since its pointer is read from the wrapper that the
        // next line deletes.
        FileTable::freeAnalogDatabase(entry.second->database);
        delete entry.second;
    }
    databases.clear();
}

void AnalogDatabaseSet::TBltVector::pushEachTwice(const double* values, int count) {
    if (count <= 0) return;
    // Above 1073741823 values, 2 * count would no longer fit an int, so such a run takes the base
    // class's way instead of the in-place one.
    if (count > INT32_MAX / 2) {
        TVector::pushEachTwice(values, count);
        return;
    }
    // Written in place, as the pushes would; the graphs learn of them at
    // the flush.
    double* out = extend(2 * count);
    // Without room for the whole run none of its values is written.
    if (out == nullptr) return;
    // Values 3 and 7 become 3 3 7 7: one y for the start and one for the end of each segment,
    // matching the pairs in the x vector.
    for (int i = 0; i < count; ++i) out[2 * i] = out[2 * i + 1] = values[i];
}

AnalogDatabaseSet::ComputeInterface::TVector* AnalogDatabaseSet::newVector(const TclList& line) {
    return new TBltVector(getVectorKey(line).c_str());
}

AnalogDatabaseSet::String AnalogDatabaseSet::getVectorKey(const TclObject& line) const {
    StringBuffer key(120, true);
    // For set 3 the key is "3" followed directly by the line's text. Registration and
    // getXYVectorNames both build the name from this key, so a change here reaches both.
    key << static_cast<long long>(uniqueNumber) << line.getString("");
    return String(key);
}

// ---- Computing ----------------------------------------------------------------------------------

void AnalogDatabaseSet::computeValues(long long start, long long end, int points, long long cut) {
    // The arguments are normalised before the comparison with the stored ones, so a request for
    // 100 to 0 in 0 points equals a previous one for 0 to 100 in 1 point and is skipped.
    if (start > end) std::swap(start, end);
    if (points <= 0) points = 1;
    if (!changed && start == startTime && end == endTime && points == numberOfPoints) return;
    // Cleared before the work starts, so that a run failing below can set it again and make the
    // next call compute even for the same range.
    changed = false;
    startTime = start;
    endTime = end;
    numberOfPoints = points;
    lastSegmentCut = cut;
    // This reads the stored range, points and cut, so it has to follow the four assignments above.
    rebuildXVectors();

    double resolution = double(getViewResolution());
    uint64_t tail = cut > 0 ? uint64_t(cut) : 0;
    // Results of the previous computation go before any run is read; a run that fails early then
    // counts as having no values.
    runsWithValues.clear();
    damagedLines.clear();
    // A run whose lines cannot be computed: no curve is drawn from values
    // half read; the next computation reads again.
    auto failed = [this](AnalogInDatabaseWrapper& wrapper, Exception* e) {
        V2_DEBUG(analysis) << "Cannot compute the lines of " << wrapper.specification << ": "
                           << (e->empty() ? "reading failed" : e->back().c_str()) << "\n";
        clearLinesOf(wrapper.specification);
        changed = true;
    };
    // Every run's lines are read in one round of the reader pools, then
    // each run's are finished in turn.
    std::vector<
        std::pair<AnalogInDatabaseWrapper*, std::unique_ptr<AnalogInDatabaseWrapper::Computation>>>
        begun;
    for (auto& entry : databases) {
        AnalogInDatabaseWrapper* wrapper = entry.second;
        try {
            // A run whose beginning throws is not added to the list, so the joint reading and the
            // finishing loop both pass over it.
            begun.emplace_back(
                wrapper, wrapper->beginComputation(*this, start, end, points, tail, resolution));
        } catch (Exception* e) {
            failed(*wrapper, e);
        }
    }
    std::vector<AnalogInDatabaseWrapper::Computation*> computations;
    // These pointers are borrowed: `begun` keeps ownership and has to outlive the joint reading.
    for (auto& run : begun) computations.push_back(run.second.get());
    AnalogInDatabaseWrapper::readTogether(computations);
    for (auto& run : begun) {
        AnalogInDatabaseWrapper* wrapper = run.first;
        try {
            run.second->finish();
            // Asked only after finish() has returned, so a run whose reading throws there is not
            // listed as having values.
            if (wrapper->readsValues(start, end, resolution))
                runsWithValues.insert(wrapper->specification);
            noteDamagedLines(*wrapper);
        } catch (Exception* e) {
            failed(*wrapper, e);
        }
        // The run's readers give their holds on its database back.
        run.second.reset();
    }
    // Comes last so that it also covers vectors emptied for failed or damaged runs, since clearing
    // a vector does not tell the graphs by itself.
    flushVectors();
}

void AnalogDatabaseSet::rebuildXVectors() {
    xVector.setLength(0);
    uint64_t tail = lastSegmentCut > 0 ? uint64_t(lastSegmentCut) : 0;
    // View ticks are never negative (a window's view is unsigned); the
    // segmenter takes them as unsigned ticks.
    GenericSegmenter segments(uint64_t(startTime), uint64_t(endTime),
                              uint32_t(numberOfPoints > 0 ? numberOfPoints : 0), tail);
    for (; segments.hasSegment(); segments.procede()) {
        uint64_t segmentStart = segments.getSegmentTime();
        xVector.push(double(segmentStart));
        // Each segment's end is repeated as the next one's start, which makes the vertical edge of
        // a step. Three segments give six x values.
        xVector.push(double(segmentStart + segments.getSegmentLength()));
    }
    // The x vector is in neither table that flushVectors walks, so it is flushed here.
    xVector.flush();
}

void AnalogDatabaseSet::addXVectorPoint(long double a, long double b) {
    // Nothing is flushed here, and the next rebuildXVectors discards points added this way.
    xVector.push(a);
    xVector.push(b);
}

void AnalogDatabaseSet::flushVectors() {
    for (VectorMap* table : {&vectorData, &averageVectorData})
        for (auto& entry : *table)
            if (entry.second != nullptr)
                static_cast<TBltVector*>(entry.second)->getBltVector().flush();
}

void AnalogDatabaseSet::clearLinesOf(const String& specification) {
    const char* name = specification.isNull() ? "" : specification.c_str();
    for (VectorMap* table : {&vectorData, &averageVectorData})
        for (auto& entry : *table)
            if (entry.second != nullptr &&
                std::strcmp(entry.first.getElement(0).getString(""), name) == 0)
                entry.second->clear();
    for (auto& entry : averageData)
        if (std::strcmp(entry.first.getElement(0).getString(""), name) == 0) entry.second.value = 0;
}

void AnalogDatabaseSet::noteDamagedLines(AnalogInDatabaseWrapper& wrapper) {
    if (wrapper.database == nullptr || wrapper.database->getDamages().empty()) return;
    const char* name = wrapper.specification.isNull() ? "" : wrapper.specification.c_str();
    for (auto& entry : vectorData) {
        if (std::strcmp(entry.first.getElement(0).getString(""), name) != 0) continue;
        std::vector<AnalogDatabase::Damage> damages = wrapper.getLineDamage(entry.first);
        if (damages.empty()) continue;
        const AnalogDatabase::Damage& first = damages.front();
        StringBuffer text(120);
        text << "track {" << first.descriptor
             << "}: " << (first.reason.isNull() ? "damaged" : first.reason.c_str());
        if (first.offset != 0)
            text << " (at byte " << static_cast<unsigned long long>(first.offset) << ")";
        damagedLines[entry.first] = String(text);
        // Nothing of a damaged tree is drawn.
        if (entry.second != nullptr) entry.second->clear();
        auto perSegment = averageVectorData.find(entry.first);
        if (perSegment != averageVectorData.end() && perSegment->second != nullptr)
            perSegment->second->clear();
        auto value = averageData.find(entry.first);
        if (value != averageData.end()) value->second.value = 0;
    }
}

// ---- Queries ------------------------------------------------------------------------------------

AnalogDatabaseSet::AnalogInDatabaseWrapper* AnalogDatabaseSet::getAnalogDatabase(
    const String& specification) const {
    auto found = databases.find(specification);
    return found == databases.end() ? nullptr : found->second;
}

long double AnalogDatabaseSet::getAverageValue(const AnalogLineDescriptor& line) const {
    auto found = averageData.find(line);
    return found == averageData.end() ? 0.0L : found->second.value;
}

std::vector<AnalogDatabaseSet::AnalogLineDescriptor> AnalogDatabaseSet::getLines() const {
    std::vector<AnalogLineDescriptor> lines;
    lines.reserve(averageData.size());
    for (const auto& entry : averageData) lines.emplace_back(entry.first);
    return lines;
}

bool AnalogDatabaseSet::hasValues(const String& specification) const {
    return runsWithValues.find(specification) != runsWithValues.end();
}

bool AnalogDatabaseSet::hasLineValues(const AnalogLineDescriptor& line) const {
    auto found = averageVectorData.find(line);
    return found != averageVectorData.end() && found->second != nullptr &&
           found->second->getLength() > 0;
}

AnalogDatabaseSet::String AnalogDatabaseSet::getLineDamage(const AnalogLineDescriptor& line) const {
    auto found = damagedLines.find(line);
    return found == damagedLines.end() ? String("") : found->second;
}

AnalogDatabaseSet::TclObject AnalogDatabaseSet::getXYVectorNames(
    const AnalogLineDescriptor& line) const {
    TclObject names;
    names << xVector.getVectorName();
    // A registered line's y vector was made with its derived name (the
    // lines compare by text): no need to derive it again at every redraw.
    auto found = vectorData.find(line);
    if (found != vectorData.end() && found->second != nullptr) {
        const String& name = static_cast<const TBltVector*>(found->second)->getDerivedName();
        if (!name.isEmpty()) return names << name;
    }
    return names << BltVector::convertToBltVectorName(getVectorKey(line).c_str());
}

const AnalogDatabaseSet::BltVector* AnalogDatabaseSet::getPointsVector(
    const AnalogLineDescriptor& line) const {
    auto found = vectorData.find(line);
    if (found == vectorData.end() || found->second == nullptr) return nullptr;
    return &static_cast<TBltVector*>(found->second)->getBltVector();
}

AnalogDatabaseSet::BltVector* AnalogDatabaseSet::getAverageVectorData(
    const AnalogLineDescriptor& line) {
    auto found = averageVectorData.find(line);
    if (found == averageVectorData.end() || found->second == nullptr) return nullptr;
    return &static_cast<TBltVector*>(found->second)->getBltVector();
}

void AnalogDatabaseSet::checkInvariants() const {
#ifndef NDEBUG
    assert(vectorData.size() == averageVectorData.size() && "every line has its two vectors");
    assert(vectorData.size() == averageData.size() && "every line has its value");
    for (const auto& entry : vectorData) {
        assert(averageVectorData.find(entry.first) != averageVectorData.end() &&
               "a line's per-segment vector is registered with it");
        assert(averageData.find(entry.first) != averageData.end() &&
               "a line's value is registered with it");
    }
    for (const auto& entry : databases)
        assert(entry.second != nullptr && "every specification has its wrapper");
#endif
}

}  // namespace analog_wave
}  // namespace ui
}  // namespace _jyx_telva_v2
