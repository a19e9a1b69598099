/*
 * Wraps a libxml2 HTML tree as a small DOM. A PageDocument owns the tree and every node unlinked
 * from it, freeing both together when it goes. An Element is a weak (page, node) handle that
 * checks on each use that its node still hangs from the document; a handle whose node was removed
 * or whose page has gone reads as empty and ignores writes. Each change that goes through (parsing
 * options, setting and removing attributes, replacing children or options) calls the document's
 * listener with the changed element, or with the parent for remove.
 */
#include "desk/pages/page_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace hvx::desk {
namespace {

// No network access and no error or warning output. The two terms multiplied by zero add nothing,
// so blank text nodes are kept and the parser adds the implied html and body elements.
constexpr int kParseOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_NOBLANKS * 0 | HTML_PARSE_NOIMPLIED * 0;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
std::string S(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool isElement(xmlNodePtr n) { return n && n->type == XML_ELEMENT_NODE; }

// A missing attribute and an empty one both read as ""; hasAttr tells them apart.
std::string attr(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, X(name));
  std::string out = S(v);
  xmlFree(v);
  return out;
}
bool hasAttr(xmlNodePtr n, const char* name) { return xmlHasProp(n, X(name)) != nullptr; }

// Depth-first and pre-order, over element nodes only. When visit returns true, the walk of that
// sibling list stops and n's children are skipped, but outer levels carry on with their next
// sibling. A visitor that must stop everywhere therefore keeps returning true, as getElementById's
// does once found is set.
template <typename Visit>
void walk(xmlNodePtr n, Visit&& visit) {
  for (; n; n = n->next) {
    if (isElement(n)) {
      if (visit(n)) return;
      walk(n->children, visit);
    }
  }
}

std::string serialiseNode(xmlDocPtr doc, xmlNodePtr node) {
  xmlBufferPtr buf = xmlBufferCreate();
  htmlNodeDump(buf, doc, node);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  return out;
}

// Every option descendant in document order, including those nested inside optgroup.
std::vector<xmlNodePtr> optionNodes(xmlNodePtr select) {
  std::vector<xmlNodePtr> out;
  walk(select->children, [&](xmlNodePtr n) {
    if (lower(S(n->name)) == "option") out.push_back(n);
    return false;
  });
  return out;
}

}  // namespace

// ---- PageDocument -------------------------------------------------------------------------

PageDocument::~PageDocument() {
  // Unlinked nodes are no longer reached by xmlFreeDoc, so they are freed here.
  for (xmlNodePtr n : removed_) xmlFreeNode(n);
  if (doc_) xmlFreeDoc(doc_);
}

std::shared_ptr<PageDocument> PageDocument::loadFile(const std::string& path) {
  // Null when the file cannot be read or parsed.
  htmlDocPtr doc = htmlReadFile(path.c_str(), "UTF-8", kParseOptions);
  if (!doc) return nullptr;
  return std::shared_ptr<PageDocument>(new PageDocument(doc, path));
}

std::shared_ptr<PageDocument> PageDocument::fromHtml(const std::string& html, const std::string& url) {
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), url.empty() ? nullptr : url.c_str(),
                                  "UTF-8", kParseOptions);
  // Unlike loadFile, this never returns null: unparsable text gives an empty document. An empty
  // url gives no base URL.
  if (!doc) doc = htmlNewDoc(nullptr, nullptr);
  return std::shared_ptr<PageDocument>(new PageDocument(doc, url));
}

// weak_from_this needs the document to be owned by a shared_ptr, which both factories ensure.
Element PageDocument::wrap(xmlNodePtr node) { return node ? Element(weak_from_this(), node) : Element(); }

// A node is live only if its parent chain reaches the document node; unlinked subtrees never do.
bool PageDocument::contains(xmlNodePtr node) const {
  for (xmlNodePtr n = node; n; n = n->parent)
    if (n == reinterpret_cast<xmlNodePtr>(doc_)) return true;
  return false;
}

void PageDocument::notify(xmlNodePtr node) {
  if (listener_) listener_(wrap(node));
}

// Returns the first match in document order. Because a missing id reads as "", an empty id matches
// the first element that has none.
Element PageDocument::getElementById(const std::string& id) {
  xmlNodePtr found = nullptr;
  walk(xmlDocGetRootElement(doc_), [&](xmlNodePtr n) {
    if (attr(n, "id") == id) found = n;
    return found != nullptr;
  });
  return wrap(found);
}

std::vector<Element> PageDocument::getElementsByName(const std::string& name) {
  std::vector<Element> out;
  walk(xmlDocGetRootElement(doc_), [&](xmlNodePtr n) {
    if (attr(n, "name") == name) out.push_back(wrap(n));
    return false;
  });
  return out;
}

std::vector<Element> PageDocument::getElementsByTagName(const std::string& tag) {
  std::vector<Element> out;
  const std::string want = lower(tag);
  walk(xmlDocGetRootElement(doc_), [&](xmlNodePtr n) {
    if (lower(S(n->name)) == want) out.push_back(wrap(n));
    return false;
  });
  return out;
}

Element PageDocument::body() {
  auto bodies = getElementsByTagName("body");
  return bodies.empty() ? Element() : bodies.front();
}

// Dumps the whole document with format 0, so no indentation is added.
std::string PageDocument::html() const {
  xmlChar* mem = nullptr;
  int size = 0;
  htmlDocDumpMemoryFormat(doc_, &mem, &size, 0);
  std::string out(reinterpret_cast<const char*>(mem), size);
  xmlFree(mem);
  return out;
}

// ---- Element ------------------------------------------------------------------------------

xmlNodePtr Element::liveNode() const {
  auto page = page_.lock();
  if (!page || !node_ || !page->contains(node_)) return nullptr;
  return node_;
}

void Element::changed() const {
  if (auto page = page_.lock()) page->notify(node_);
}

bool Element::valid() const { return liveNode() != nullptr; }

std::string Element::tagName() const {
  xmlNodePtr n = liveNode();
  return n ? lower(S(n->name)) : "";
}

std::string Element::id() const {
  xmlNodePtr n = liveNode();
  return n ? attr(n, "id") : "";
}

std::string Element::innerHTML() const {
  xmlNodePtr n = liveNode();
  if (!n) return "";
  std::string out;
  for (xmlNodePtr c = n->children; c; c = c->next) out += serialiseNode(n->doc, c);
  return out;
}

std::string Element::outerHTML() const {
  xmlNodePtr n = liveNode();
  return n ? serialiseNode(n->doc, n) : "";
}

Element Element::parent() const {
  xmlNodePtr n = liveNode();
  if (!n || !isElement(n->parent)) return Element();
  // Only an element parent counts; the document node gives an empty Element.
  return Element(page_, n->parent);
}

void Element::setInnerHTML(const std::string& html) {
  xmlNodePtr n = liveNode();
  if (!n) return;
  auto page = page_.lock();
  // Old children stay allocated until the page goes, so handles to them turn stale safely.
  while (xmlNodePtr c = n->children) {
    xmlUnlinkNode(c);
    page->removed_.push_back(c);
  }
  // Parse the fragment inside a wrapper of its own and move the wrapper's children in.
  const std::string wrapped = "<html><body><div id=\"__fragment__\">" + html + "</div></body></html>";
  htmlDocPtr frag = htmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8", kParseOptions);
  if (frag) {
    xmlNodePtr holder = nullptr;
    walk(xmlDocGetRootElement(frag), [&](xmlNodePtr e) {
      if (attr(e, "id") == "__fragment__") holder = e;
      return holder != nullptr;
    });
    if (holder) {
      for (xmlNodePtr c = holder->children; c; c = c->next) {
        // A deep copy into the page's own document is needed because the fragment document is
        // freed just after. For example, "<b>x</b>" is parsed inside the wrapper div and its b
        // element is copied under n.
        xmlNodePtr copy = xmlDocCopyNode(c, n->doc, 1);
        if (copy) xmlAddChild(n, copy);
      }
    }
    xmlFreeDoc(frag);
  }
  changed();
}

std::string Element::innerText() const {
  xmlNodePtr n = liveNode();
  if (!n) return "";
  // Concatenates the text of all descendants, without markup.
  xmlChar* text = xmlNodeGetContent(n);
  std::string out = S(text);
  xmlFree(text);
  return out;
}

void Element::setInnerText(const std::string& text) {
  xmlNodePtr n = liveNode();
  if (!n) return;
  auto page = page_.lock();
  while (xmlNodePtr c = n->children) {
    xmlUnlinkNode(c);
    page->removed_.push_back(c);
  }
  // Inserted as a text node, so characters such as < come out escaped, not as markup.
  xmlAddChild(n, xmlNewDocText(n->doc, X(text.c_str())));
  changed();
}

std::optional<std::string> Element::attribute(const std::string& name) const {
  xmlNodePtr n = liveNode();
  // nullopt for a missing attribute, unlike attr, which gives "".
  if (!n || !hasAttr(n, name.c_str())) return std::nullopt;
  return attr(n, name.c_str());
}

void Element::setAttribute(const std::string& name, const std::string& value) {
  xmlNodePtr n = liveNode();
  if (!n) return;
  xmlSetProp(n, X(name.c_str()), X(value.c_str()));
  changed();
}

void Element::removeAttribute(const std::string& name) {
  xmlNodePtr n = liveNode();
  // No notification when there was nothing to remove.
  if (!n || !hasAttr(n, name.c_str())) return;
  xmlUnsetProp(n, X(name.c_str()));
  changed();
}

// Checked and disabled are judged by whether the attribute is present, whatever its value.
bool Element::checked() const {
  xmlNodePtr n = liveNode();
  return n && hasAttr(n, "checked");
}

void Element::setChecked(bool on) {
  if (on) setAttribute("checked", "checked");
  else removeAttribute("checked");
}

bool Element::disabled() const {
  xmlNodePtr n = liveNode();
  return n && hasAttr(n, "disabled");
}

void Element::setDisabled(bool on) {
  if (on) setAttribute("disabled", "disabled");
  else removeAttribute("disabled");
}

std::string Element::value() const {
  xmlNodePtr n = liveNode();
  if (!n) return "";
  if (lower(S(n->name)) == "select") {
    const int index = selectedIndex();
    if (index < 0) return "";
    return options()[static_cast<size_t>(index)].value;
  }
  return attr(n, "value");
}

void Element::setValue(const std::string& value) {
  xmlNodePtr n = liveNode();
  if (!n) return;
  // A value no option carries leaves the selection as it was and sends no notification.
  if (lower(S(n->name)) == "select") {
    auto opts = options();
    for (size_t i = 0; i < opts.size(); ++i)
      if (opts[i].value == value) return setSelectedIndex(static_cast<int>(i));
    return;
  }
  setAttribute("value", value);
}

std::vector<SelectOption> Element::options() const {
  xmlNodePtr n = liveNode();
  std::vector<SelectOption> out;
  if (!n) return out;
  for (xmlNodePtr o : optionNodes(n)) {
    SelectOption opt;
    xmlChar* text = xmlNodeGetContent(o);
    opt.text = S(text);
    xmlFree(text);
    // An option without a value attribute takes its text as its value; for example,
    // <option>COM1</option> has the value "COM1".
    opt.value = hasAttr(o, "value") ? attr(o, "value") : opt.text;
    opt.selected = hasAttr(o, "selected");
    out.push_back(std::move(opt));
  }
  return out;
}

namespace {

// Always writes a value attribute, even an empty one, so the text is never used as the value.
void appendOption(xmlNodePtr select, const SelectOption& option) {
  xmlNodePtr o = xmlNewDocNode(select->doc, nullptr, X("option"), nullptr);
  xmlSetProp(o, X("value"), X(option.value.c_str()));
  if (option.selected) xmlSetProp(o, X("selected"), X("selected"));
  xmlAddChild(o, xmlNewDocText(select->doc, X(option.text.c_str())));
  xmlAddChild(select, o);
}

}  // namespace

void Element::addOption(const std::string& text, const std::string& value) {
  xmlNodePtr n = liveNode();
  if (!n) return;
  appendOption(n, SelectOption{text, value, false});
  changed();
}

// The old options leave the tree at once but are freed with the page, as removed nodes are.
void Element::detachOptions(xmlNodePtr select) {
  auto page = page_.lock();
  for (xmlNodePtr o : optionNodes(select)) {
    xmlUnlinkNode(o);
    page->removed_.push_back(o);
  }
}

// The whole option list is replaced with a single notification.
void Element::setOptions(const std::vector<SelectOption>& options) {
  xmlNodePtr n = liveNode();
  if (!n) return;
  detachOptions(n);
  for (const SelectOption& option : options) appendOption(n, option);
  changed();
}

void Element::clearOptions() {
  xmlNodePtr n = liveNode();
  if (!n) return;
  detachOptions(n);
  changed();
}

// Returns -1 with no options (also for an element that is not a select), the first option marked
// selected, or 0 when none is marked.
int Element::selectedIndex() const {
  auto opts = options();
  if (opts.empty()) return -1;
  for (size_t i = 0; i < opts.size(); ++i)
    if (opts[i].selected) return static_cast<int>(i);
  return 0;  // a select without a marked option shows its first one
}

void Element::setSelectedIndex(int index) {
  xmlNodePtr n = liveNode();
  if (!n) return;
  auto nodes = optionNodes(n);
  // An index outside the list clears every mark, after which selectedIndex reads 0.
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (static_cast<int>(i) == index) xmlSetProp(nodes[i], X("selected"), X("selected"));
    else xmlUnsetProp(nodes[i], X("selected"));
  }
  changed();
}

void Element::remove() {
  xmlNodePtr n = liveNode();
  if (!n) return;
  auto page = page_.lock();
  xmlNodePtr parent = n->parent;
  xmlUnlinkNode(n);
  page->removed_.push_back(n);
  // The parent is notified, since the removed node is no longer in the tree.
  page->notify(parent);
}

// Element children only; text and comment nodes are skipped.
std::vector<Element> Element::children() const {
  std::vector<Element> out;
  xmlNodePtr n = liveNode();
  if (!n) return out;
  for (xmlNodePtr c = n->children; c; c = c->next)
    if (isElement(c)) out.push_back(Element(page_, c));
  return out;
}

}  // namespace hvx::desk
