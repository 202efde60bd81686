// The measuring span's gestures and the view commands beside the graph windows' mouse
// handlers: Shift + left drag, the cursor keys of a focused graph window, Esc, "fit the
// recording" and "one sample per pixel" at the span. They act through InteractionControls as
// the mouse handlers do; every scroll they make is a scroll change like any other.
#pragma once

#include "measure/measureindex.h"

#include <Qt>

// A key pressed on graph window w's drawing surface. Left/Right move the readout cursor one
// sample, Page Up/Page Down one plot width, Home/End to the first/last sample; with Shift the
// span is extended from the cursor to where it goes; Esc clears the span. A compressed window
// first returns to one sample per pixel; a key whose sample lies outside the view scrolls the
// window (which removes the cursor, as every scroll does) and then places the cursor again.
// True when the key was one of these.
bool GraphKeyPress(int w, int key, Qt::KeyboardModifiers modifiers);

// Shift + left drag on window w, pointer x on the surface: the press starts a span at the
// sample under the pointer, moves extend it, the release ends it.
enum class SpanDragState { Idle, Dragging };
SpanDragState spanDragState();
void SpanDragStart(int w, int x);
void SpanDragMove(int w, int x);
void SpanDragEnd(int w, int x);

// Every shown window in use at its largest compression, scrolled to the start.
void FitRecording();
// Window w at one sample per pixel with its span's start, or else its cursor, near the left
// edge; nothing when it has neither.
void OneSamplePerPixelAtSpan(int w);
// Sets span in window w and scrolls it, keeping its compression, so that the span starts near
// the left edge.
void ShowSpan(int w, SampleSpan span);

// Routes Shift + left drags, the keys and the focus of every WinInfo[w].PaintBox to the above
// (before the mouse handlers see them) and lets the surfaces take the keyboard focus. Call
// after attachInteraction().
void attachSpanGestures();
