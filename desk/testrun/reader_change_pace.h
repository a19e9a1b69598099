#pragma once
// What the desktop's accessibility bridge is told of widgets whose value or name changes with
// every line of a run (the test window's test-name labels; its progress bars and its line list's
// scroll bar are told no value change at all). A run at full speed changes them thousands of times a second; a screen reader
// that is told each change falls minutes behind and speaks nothing the user asks for. The window
// still shows every change at once; only what the bridge is told is paced.
//
// Of a paced object, a change of its value (ValueChanged) or of its name (NameChanged) is told at
// once while the budget allows: at most kReaderChangesAtOnce at once, refilled at
// kReaderChangesPerSecond, shared by all paced objects, so a reader hears at most
// kReaderChangesAtOnce + kReaderChangesPerSecond of them in any second. A change beyond the
// budget waits: of each object and kind only the latest is kept, and it is told, oldest waiting
// first, as soon as the budget allows, as a fresh event naming what the object holds at that
// moment. So a slow test's change is told at once, and after the last change of a run each object
// is told its final value within a few tenths of a second. Every other event, and every event of
// an object that is not paced, goes on untouched and at once. Time is hvx::clock()'s steady time;
// a steady time that goes back means another clock was put in, and the budget starts full again.
//
// The pacing is an update handler of the toolkit's accessibility, installed with the first paced
// object and kept until the process ends. It hands every event on to the handler that was
// installed before it, or, when there was none, to the platform's bridge through the toolkit's own
// dispatch (stepping aside for that one call). The toolkit then gives a view's model change to the
// view's interface a second time: the line list and the toolkit's list and tree views take it as
// the same change, but a table view would number its header cells twice over (this program shows
// none to a reader). A handler installed after the pacer stands in front of it and hears every
// change unpaced: each new paced object puts the pacer in front again, and the handler found there
// is the one events are handed on to. So a stand-in bridge of a test is made before the window
// whose changes it is to hear, and must not itself hand events on to the pacer.
#include <QObject>

namespace hvx::desk {

// A screen reader asks the program about every event it is sent (at least its object's role and
// states) before it knows to drop it, and during a run at full speed the program answers only
// between lines: Orca 43 got through far fewer than the 25 a second once allowed here, its queue
// grew for as long as the run lasted, and past 100 waiting it dropped every notification, the
// run's end among them. A few a second it keeps up with.
inline constexpr int kReaderChangesPerSecond = 3;
inline constexpr int kReaderChangesAtOnce = 3;

// Paces what assistive technology is told of `object`'s value and name changes, from now until
// the object is destroyed.
void paceReaderChanges(QObject* object);

// Tells assistive technology none of `object`'s value changes, from now until the object is
// destroyed (its value is still there to be asked): for a value the window tells in words of its
// own. A screen reader tells a progress bar's change unasked by its value and its place among the
// window's bars ("Progress bar 1. 38 percent."), never by its name.
void withholdReaderValueChanges(QObject* object);

}  // namespace hvx::desk
