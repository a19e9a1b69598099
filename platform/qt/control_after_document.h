#pragma once

namespace hvx::platform::qt {

// Tells assistive technology the control that holds the keyboard focus when the document around
// it is told as the focus.
//
// A web view that takes the keyboard by Tab puts it on its page's first control, and the web
// engine tells that control as the focus and then, in the same breath, the page's document: a
// screen reader names the document last and its user never hears where the keyboard is. So once
// a document has been told as the focus while a control inside it holds the focus, the control is
// told again after it. Only controls (buttons, links, boxes, fields, lists): a heading or a line
// that a page focuses to be read is named with its document as it is. Stands in front of the
// accessibility updates of the whole process; each call puts it in front again of a handler
// installed since, and hands every update on to that one.
void tellControlsAfterTheirDocument();

}  // namespace hvx::platform::qt
