#pragma once
// Turns a description document into HTML with a style sheet.
#include <string>

#include <libxml/tree.h>

namespace hvx::desk {

// Transforms xmlDoc with the XSLT 1.0 style sheet at xsltFileName and puts the output text into
// strResult. An empty file name returns at once and leaves strResult as it was. The style sheet
// may not write files, create folders or reach the network, and is read without external
// entities or network access. Throws hvx::RuntimeError (5, with the reason) when the style sheet
// cannot be read or applied.
void XSLTTransform(xmlDocPtr xmlDoc, const std::string& xsltFileName, std::string& strResult);

}  // namespace hvx::desk
