/*
 * Turns a description document into text with an XSLT style sheet by way of libxml2 and libxslt.
 * XSLTTransform loads the sheet with its reads held to the sheet's folder, and parses it while a
 * handler collects error text. It applies the sheet under a transform context that forbids file
 * writes, folder creation and network access, then serializes the result into the caller's string.
 * Owning pointers free each library object on every path, including each throw.
 */
#include "desk/pages/xslt_transform.h"

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <memory>

#include "desk/pages/sheet_loader.h"
#include "runtime/error.h"

namespace hvx::desk {
namespace {

// Deleters that pair each libxml2 or libxslt object with its own free function, so unique_ptr
// releases it whether the function returns or throws.
struct SheetFree {
  void operator()(xsltStylesheetPtr s) const { xsltFreeStylesheet(s); }
};
struct ContextFree {
  void operator()(xsltTransformContextPtr c) const { xsltFreeTransformContext(c); }
};
struct PrefsFree {
  void operator()(xsltSecurityPrefsPtr p) const { xsltFreeSecurityPrefs(p); }
};
struct DocFree {
  void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using OwnedDoc = std::unique_ptr<_xmlDoc, DocFree>;

// Errors of a transformation are collected instead of going to standard error.
void collectError(void* context, const char* format, ...) {
  auto* text = static_cast<std::string*>(context);
  char buffer[512];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // Each message is cut to 511 characters by the buffer, and nothing more is added once the text
  // holds 4096 characters, so a flood of errors stays bounded.
  if (text->size() < 4096) *text += buffer;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

void XSLTTransform(xmlDocPtr xmlDoc, const std::string& xsltFileName, std::string& strResult) {
  if (xsltFileName.empty()) return;

  // The sheet, whatever it includes or imports, and the documents it reads come from its own
  // folder only.
  const std::string folder = xsltFileName.find('/') == std::string::npos
                                 ? std::string(".")
                                 : xsltFileName.substr(0, std::max<size_t>(1, xsltFileName.rfind('/')));
  // Holds the folder confinement for the rest of the function, covering both loading and applying;
  // e.g. "sheets/a.xsl" gives "sheets", "/a.xsl" gives "/" and "a.xsl" gives ".".
  const SheetFolder confined(folder);
  OwnedDoc sheetDoc(loadSheetDocument(xsltFileName));
  if (!sheetDoc) {
    throw RuntimeError(kErrInvalidCall, "The style sheet cannot be loaded: " + xsltFileName + " (" +
                                            SheetFolder::lastRefusal() + ")");
  }
  std::string errors;
  // The handler points at a local string, so it is cleared right after parsing and never outlives
  // this call.
  xsltSetGenericErrorFunc(&errors, collectError);
  std::unique_ptr<xsltStylesheet, SheetFree> sheet(xsltParseStylesheetDoc(sheetDoc.get()));
  xsltSetGenericErrorFunc(nullptr, nullptr);
  if (!sheet) {
    const std::string refusal = SheetFolder::lastRefusal();
    throw RuntimeError(kErrInvalidCall, "The style sheet is not valid: " + xsltFileName +
                                            (refusal.empty() ? "" : " (" + refusal + ")"));
  }
  // Released only after a successful parse, so a failed parse leaves the document to sheetDoc's
  // deleter.
  sheetDoc.release();   // owned by the style sheet now

  // An empty description still transforms: the sheet sees a document without elements.
  OwnedDoc emptyDoc;
  if (!xmlDoc) {
    // A document with no root element, freed by emptyDoc when the function ends.
    emptyDoc.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlDoc = emptyDoc.get();
  }

  std::unique_ptr<xsltTransformContext, ContextFree> ctxt(xsltNewTransformContext(sheet.get(), xmlDoc));
  std::unique_ptr<xsltSecurityPrefs, PrefsFree> prefs(xsltNewSecurityPrefs());
  if (!ctxt || !prefs) throw RuntimeError(kErrOutOfMemory);
  xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
  if (xsltSetCtxtSecurityPrefs(prefs.get(), ctxt.get()) != 0)
    throw RuntimeError(kErrInvalidCall, "The style sheet's security settings cannot be applied");
  // Parse-stage messages are dropped so the apply error reports only what the transformation
  // itself said.
  errors.clear();
  xsltSetTransformErrorFunc(ctxt.get(), &errors, collectError);

  OwnedDoc result(
      xsltApplyStylesheetUser(sheet.get(), xmlDoc, nullptr, nullptr, nullptr, ctxt.get()));
  // Either a missing result or a context state other than OK counts as failure.
  if (!result || ctxt->state != XSLT_STATE_OK) {
    throw RuntimeError(kErrInvalidCall, "The style sheet cannot be applied: " + xsltFileName +
                                            (errors.empty() ? "" : " (" + trimmed(errors) + ")"));
  }
  xmlChar* out = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&out, &length, result.get(), sheet.get()) != 0)
    throw RuntimeError(kErrInvalidCall, "The style sheet's output cannot be written: " + xsltFileName);
  // Copies the reported length rather than scanning for a terminator; no output text yields an
  // empty string.
  strResult.assign(out ? reinterpret_cast<const char*>(out) : "", out ? static_cast<size_t>(length) : 0);
  xmlFree(out);
}

}  // namespace hvx::desk
