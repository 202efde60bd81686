// The spans and fit lines, one per slot, each stamped with the slot's entry count so that a
// recording entered later into the same slot starts without them.
#include "display/span.h"

#include <algorithm>

// -1 means no window; ResetSpans restores this value.
int32_t MeasureWindow = -1;

namespace {

struct SlotSpan
{
    // Comparing this with slotEntries(slot) shows whether the span belongs to the recording now in
    // the slot.
    uint32_t entries = 0; // slotEntries when set; a later entry makes it stale
    bool set = false;
    int anchor = 0;
    int end = 0;
    // The fit lines have their own stamp, so they go stale independently of the span and of its
    // set flag.
    uint32_t fitEntries = 0;
    QList<FitLine> fits;
};

// The spans are indexed by slot, not by window, so every window showing a slot shares that slot's
// span.
SlotSpan spans[SLOT_COUNT];
std::function<void()> listener;

int slotOf(int w)
{
    // A window index must also be below SLOT_COUNT. Its slot must be in range and enabled, else -1
    // (a free window).
    if (w < 0 || w >= SLOT_COUNT)
        return -1;
    const int slot = WinInfo[w].DataNo;
    return slot >= 0 && slot < SLOT_COUNT && DataInfo[slot].Enable ? slot : -1;
}

const SlotSpan *liveSpan(int w)
{
    const int slot = slotOf(w);
    if (slot < 0)
        return nullptr;
    const SlotSpan &s = spans[slot];
    const int count = DataInfo[slot].Ex_count;
    // A span is not live when it was never set, was set for an earlier entry into the slot, or its
    // recording is empty.
    if (!s.set || s.entries != slotEntries(slot) || count <= 0)
        return nullptr;
    return &s;
}

} // namespace

std::optional<SampleSpan> windowSpan(int w)
{
    const SlotSpan *s = liveSpan(w);
    if (!s)
        return std::nullopt;
    const int last = DataInfo[WinInfo[w].DataNo].Ex_count - 1;
    // The stored ends are clamped again in case the sample count has dropped since they were set,
    // then put in order. For example, anchor 40, end 10 and a count of 30 give {10, 29}.
    const int a = std::clamp(s->anchor, 0, last);
    const int e = std::clamp(s->end, 0, last);
    return SampleSpan{std::min(a, e), std::max(a, e)};
}

int spanAnchor(int w)
{
    const SlotSpan *s = liveSpan(w);
    return s ? s->anchor : -1;
}

int spanEnd(int w)
{
    const SlotSpan *s = liveSpan(w);
    return s ? s->end : -1;
}

void setWindowSpan(int w, int anchor, int end)
{
    const int slot = slotOf(w);
    if (slot < 0 || DataInfo[slot].Ex_count <= 0)
        return;
    const int last = DataInfo[slot].Ex_count - 1;
    SlotSpan &s = spans[slot];
    // The span is stamped with the slot's current entry count, so it is dropped once another
    // recording enters the slot.
    s.entries = slotEntries(slot);
    s.set = true;
    s.anchor = std::clamp(anchor, 0, last);
    s.end = std::clamp(end, 0, last);
    notifySpanListener();
}

void clearWindowSpan(int w)
{
    const int slot = slotOf(w);
    // Nothing is notified when there was no span to clear.
    if (slot < 0 || !spans[slot].set)
        return;
    spans[slot].set = false;
    notifySpanListener();
}

void ResetSpans()
{
    for (SlotSpan &s : spans)
        s = SlotSpan{};
    MeasureWindow = -1;
}

const QList<FitLine> &windowFitLines(int w)
{
    static const QList<FitLine> none;
    const int slot = slotOf(w);
    // Stale fit lines come back as one shared empty list, never as the old lines.
    if (slot < 0 || spans[slot].fitEntries != slotEntries(slot))
        return none;
    return spans[slot].fits;
}

void setWindowFitLines(int w, const QList<FitLine> &lines)
{
    const int slot = slotOf(w);
    if (slot < 0)
        return;
    // The lines are stamped and stored without notifying the listener, even for an empty
    // recording.
    spans[slot].fitEntries = slotEntries(slot);
    spans[slot].fits = lines;
}

void setSpanListener(std::function<void()> l)
{
    listener = std::move(l);
}

void notifySpanListener()
{
    // Without a listener, notifying does nothing.
    if (listener)
        listener();
}
