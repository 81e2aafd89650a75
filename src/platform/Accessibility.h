#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// What Vellum needs of the desktop's accessibility service to press another
// application's menu items: the application element of a process, its elements'
// attributes and actions, and the permission to use them.
//
// Elements are reached from any thread: menu walks run off the main thread, several at
// a time. `isProcessTrusted()` and `promptForTrust()` are called on the main thread.
class Accessibility {
public:
    class Element;
    using ElementRef = std::shared_ptr<Element>;

    // An attribute's value, of the kinds the walk reads; anything else is `Other`.
    struct Value {
        struct Other {
            friend bool operator==(Other, Other) = default;
        };
        using List = std::vector<Value>;
        std::variant<Other, ElementRef, List, QString> content;

        const ElementRef* element() const { return std::get_if<ElementRef>(&content); }
        const List* list() const { return std::get_if<List>(&content); }
        const QString* string() const { return std::get_if<QString>(&content); }
    };

    enum class Error {
        success = 0,
        failure,               // the call failed (the application is gone, a timeout, …)
        attributeUnsupported,  // the element has no such attribute
        actionUnsupported,     // the element has no such action
        noValue,               // the attribute exists but holds nothing
    };

    struct AttributeCopy {
        Error error = Error::success;
        std::optional<Value> value;
    };

    class Element {
    public:
        virtual ~Element() = default;
        virtual AttributeCopy copyAttribute(const QString& name) const = 0;
        virtual Error performAction(const QString& action) = 0;
    };

    virtual ~Accessibility() = default;

    // Whether Vellum may use the service. Never prompts and never blocks.
    virtual bool isProcessTrusted() const = 0;
    // Asks the user for the permission when it is missing; answers whether it was
    // granted already at the call.
    virtual bool promptForTrust() = 0;
    // The top element of the application running as `processIdentifier`; the handle is
    // made without asking the application anything.
    virtual ElementRef applicationElement(int processIdentifier) = 0;
};
