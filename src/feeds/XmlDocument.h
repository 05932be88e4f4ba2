// The program's own forgiving XML reader and its tree.

#pragma once

#include <QString>
#include <utility>
#include <vector>

struct CXmlNode;

// The elements written inside one element, in document order, elements left open among them.
// Linked through the elements themselves: a list of its own for every element cost an allocation
// or more each, as many as the elements of a big document.
class CXmlChildren {
public:
    class Iterator {
    public:
        explicit Iterator(const CXmlNode* node) : node_(node) {}
        const CXmlNode* operator*() const { return node_; }
        Iterator& operator++();
        bool operator==(const Iterator&) const = default;

    private:
        const CXmlNode* node_;
    };

    Iterator begin() const { return Iterator(first_); }
    Iterator end() const { return Iterator(nullptr); }
    bool empty() const { return first_ == nullptr; }
    const CXmlNode* front() const { return first_; }
    const CXmlNode* back() const { return last_; }
    std::size_t size() const;

    void Append(CXmlNode* child);

private:
    CXmlNode* first_ = nullptr;
    CXmlNode* last_ = nullptr;
};

// One element of a document. Text stays raw: no entity decoding, CDATA markers kept.
struct CXmlNode {
    QString Name;
    // The content of an element without child elements; empty for one with children.
    QString Text;
    // The content of a closed element with children as written between its tags, text and child
    // markup in document order; empty for other elements. It views the document's text.
    QStringView Markup;
    bool IsEmptyElement = false;
    std::vector<std::pair<QString, QString>> Attributes;
    CXmlChildren Children;
    CXmlNode* Parent = nullptr;
    // The siblings of a closed element; an element left open is in its parent's Children only.
    CXmlNode* PrevSibling = nullptr;
    CXmlNode* NextSibling = nullptr;
    // The next element in the parent's Children.
    CXmlNode* NextChild = nullptr;
};

inline CXmlChildren::Iterator& CXmlChildren::Iterator::operator++() {
    node_ = node_->NextChild;
    return *this;
}

inline std::size_t CXmlChildren::size() const {
    std::size_t count = 0;
    for (const CXmlNode* child = first_; child; child = child->NextChild)
        ++count;
    return count;
}

inline void CXmlChildren::Append(CXmlNode* child) {
    (last_ ? last_->NextChild : first_) = child;
    last_ = child;
}

// Readers compare element names without regard to case. Case folding maps each UTF-16 unit to
// one unit, so names of different lengths differ: the length settles most comparisons of a
// reader's chain of names without a call.
inline bool NameIs(const QString& name, QStringView wanted) {
    return name.size() == wanted.size() && name.compare(wanted, Qt::CaseInsensitive) == 0;
}

// The tree of one document, built by a forgiving scanner that finds tags by searching for '<'
// and '>'. It takes what the web sends: unclosed elements stay open, end tags that close
// nothing become elements named with a slash, and only a text without any tag or with a '<'
// that is never closed by '>' fails. The cost grows linearly with the text.
class CXmlDocument {
public:
    CXmlDocument() = default;
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;
    ~CXmlDocument();

    // Reads and decodes the file as CTextFile does, then parses it.
    bool LoadFile(const QString& path);
    bool Parse(const QString& text);

    // "rss\channel\item": the first name must equal the root's name exactly, each further one
    // selects the first child of that name ignoring case. No backtracking.
    const CXmlNode* FindNode(const QString& path) const;
    const CXmlNode* Root() const { return root_; }

    static const CXmlNode* FirstChild(const CXmlNode* node);
    static const CXmlNode* NextSibling(const CXmlNode* node);
    // The value of the first attribute of that name ignoring case; empty when there is none.
    static QString GetAttribute(const CXmlNode* node, const QString& name);
    static bool HasAttributeValue(const CXmlNode* node, const QString& name, const QString& value);
    // The node's content written out again as markup, one element per line, values unescaped.
    static QString InnerXml(const CXmlNode* node);
    // The node's content as written, with every text between its children: Text for an
    // element without children, InnerXml for one whose end tag never came.
    static QString ContentMarkup(const CXmlNode* node);

    // Elements named "prefix:name" are renamed "name": a document whose root binds a prefix to
    // a namespace the readers know reads as if that namespace were its default one.
    void DropElementPrefix(QStringView prefix);

private:
    friend class XmlScanner;
    void Clear();
    CXmlNode& NewNode();

    // Every element of the tree, in blocks that never move: a feed has thousands of elements,
    // and one allocation per element cost more than the scan itself. Each block is reserved
    // whole and filled one node at a time; blocks grow with the document, so that a small feed
    // takes little and a big one few allocations.
    static constexpr std::size_t FirstBlockNodes = 1024;
    static constexpr std::size_t LargestBlockBytes = std::size_t(8) << 20;
    using NodeBlock = std::vector<CXmlNode>;
    std::vector<NodeBlock> nodeBlocks_;
    // The nodes of the last block whose pages are mapped (see MapPagesForWriting), and how many
    // more are mapped at a time.
    std::size_t mappedNodes_ = 0;
    static constexpr std::size_t NodesMappedAhead = (std::size_t(64) << 10) / sizeof(CXmlNode);
    CXmlNode* root_ = nullptr;
    // The parsed text, which the nodes' Markup views.
    QString text_;
};
