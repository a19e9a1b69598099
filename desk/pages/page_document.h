#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <libxml/HTMLtree.h>

namespace hvx::desk {

class PageDocument;

// One option of a <select>.
struct SelectOption {
  std::string text;
  std::string value;
  bool selected = false;
};

// A reference to one element of a page. It knows when its page has been replaced or the
// element removed: every operation on a stale handle does nothing and reads as empty.
class Element {
 public:
  Element() = default;

  bool valid() const;                 // the page is alive and the element still in it
  explicit operator bool() const { return valid(); }

  std::string tagName() const;        // lower case
  std::string id() const;

  std::string innerHTML() const;
  std::string outerHTML() const;      // the element itself with its subtree
  void setInnerHTML(const std::string& html);   // parsed as HTML, never executed
  std::string innerText() const;
  void setInnerText(const std::string& text);   // set as text: markup stays text

  std::optional<std::string> attribute(const std::string& name) const;
  void setAttribute(const std::string& name, const std::string& value);
  void removeAttribute(const std::string& name);

  bool checked() const;
  void setChecked(bool on);
  bool disabled() const;
  void setDisabled(bool on);
  std::string value() const;          // input value, or a select's selected value
  void setValue(const std::string& value);

  // <select> options.
  std::vector<SelectOption> options() const;
  void addOption(const std::string& text, const std::string& value);
  // The select's options replaced by these (each marked selected as it says) in one change, so a
  // view redraws the list once however long it is.
  void setOptions(const std::vector<SelectOption>& options);
  void clearOptions();
  int selectedIndex() const;          // -1 when none
  void setSelectedIndex(int index);

  // Takes the element out of the page; other handles to it become stale.
  void remove();

  std::vector<Element> children() const;   // element children only
  Element parent() const;                  // the parent element; an empty handle at the top

 private:
  friend class PageDocument;
  Element(std::weak_ptr<PageDocument> page, xmlNodePtr node) : page_(std::move(page)), node_(node) {}
  xmlNodePtr liveNode() const;        // null when stale
  void detachOptions(xmlNodePtr select);
  void changed() const;

  std::weak_ptr<PageDocument> page_;
  xmlNodePtr node_ = nullptr;
};

// A page as an HTML tree that the program reads and writes synchronously; the view only shows
// it. Parsing never touches the network and never loads external entities.
class PageDocument : public std::enable_shared_from_this<PageDocument> {
 public:
  ~PageDocument();
  PageDocument(const PageDocument&) = delete;
  PageDocument& operator=(const PageDocument&) = delete;

  // nullptr when the file cannot be read.
  static std::shared_ptr<PageDocument> loadFile(const std::string& path);
  static std::shared_ptr<PageDocument> fromHtml(const std::string& html, const std::string& url = {});

  const std::string& url() const { return url_; }

  Element getElementById(const std::string& id);
  std::vector<Element> getElementsByName(const std::string& name);
  std::vector<Element> getElementsByTagName(const std::string& tag);
  Element body();

  std::string html() const;           // the whole page serialised

  // Called after every change, with the element that changed (its subtree may be new).
  void setChangeListener(std::function<void(const Element&)> listener) { listener_ = std::move(listener); }

 private:
  friend class Element;
  PageDocument(htmlDocPtr doc, std::string url) : doc_(doc), url_(std::move(url)) {}
  Element wrap(xmlNodePtr node);
  bool contains(xmlNodePtr node) const;
  void notify(xmlNodePtr node);

  htmlDocPtr doc_ = nullptr;
  std::string url_;
  std::vector<xmlNodePtr> removed_;   // unlinked nodes, freed with the document
  std::function<void(const Element&)> listener_;
};

}  // namespace hvx::desk
