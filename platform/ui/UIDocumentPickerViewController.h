#pragma once
// The document picker: a screen that, once shown, opens the desktop's file chooser for the document types it was made
// with (mapped to file name extensions, the chooser's first filter; a type covering any data file adds a filter that
// lets any file be chosen), closes itself when the
// chooser is answered and then tells its delegate the picked documents, or that it was cancelled. In import mode the
// delegate receives copies in the application's inbox folder, not the chosen originals, so whatever it does with them
// (moving them into its library) leaves the user's files in place and unchanged. Each copy sits alone in a numbered
// folder of the inbox; whoever takes or refuses it removes it (removeImportCopy), and copies nobody is told of are
// removed by the picker itself.
#include "platform/ui/DocumentChooser.h"
#include "platform/ui/UIViewController.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIDocumentPickerViewController;

enum UIDocumentPickerMode {
    UIDocumentPickerModeImport = 0,
    UIDocumentPickerModeOpen = 1,
    UIDocumentPickerModeExportToService = 2,
    UIDocumentPickerModeMoveToService = 3
};

class UIDocumentPickerDelegate
{
public:
    virtual ~UIDocumentPickerDelegate() = default;
    /// The picked documents; by default each is handed to the one-document call below, in order.
    virtual void documentPicker(UIDocumentPickerViewController* controller,
                                const std::vector<std::filesystem::path>& urls)
    {
        for (const auto& url : urls)
            documentPicker(controller, url);
    }
    /// One picked document. A delegate that does not take it leaves nothing behind: by default an import copy is
    /// removed.
    virtual void documentPicker(UIDocumentPickerViewController* controller, const std::filesystem::path& url);
    virtual void documentPickerWasCancelled(UIDocumentPickerViewController*) {}
};

class UIDocumentPickerViewController : public UIViewController
{
public:
    UIDocumentPickerViewController(std::vector<std::string> documentTypes, UIDocumentPickerMode mode);
    ~UIDocumentPickerViewController() override;
    static std::shared_ptr<UIDocumentPickerViewController> create(std::vector<std::string> documentTypes,
                                                                  UIDocumentPickerMode mode)
    {
        return std::make_shared<UIDocumentPickerViewController>(std::move(documentTypes), mode);
    }

    UIDocumentPickerDelegate* delegate() const { return delegatePtr; }
    void setDelegate(UIDocumentPickerDelegate* d) { delegatePtr = d; }
    UIDocumentPickerMode documentPickerMode() const { return mode; }
    const std::vector<std::string>& documentTypes() const { return types; }
    /// Several files may be chosen at once (on by default).
    bool allowsMultipleSelection() const { return multiple; }
    void setAllowsMultipleSelection(bool value) { multiple = value; }

    /// The extensions the chooser's first filter lists, in place of those the named document types stand for: the
    /// application knows exactly which files it reads (set once, before the picker appears).
    void setListedExtensions(std::vector<std::string> extensions);

    /// What the chooser is asked for: the title, the listed extensions, else those of the document types (none: any
    /// file), and whether any file may be chosen besides.
    platform::ui::DocumentChooser::Request chooserRequest() const;

    /// The folder import copies are made in.
    static std::filesystem::path inboxFolder();

    /// Removes an import copy (`inboxFolder()/NUMBER/NAME`) and its numbered folder once the copy has been taken or
    /// refused. Any other path is left alone: a file outside the inbox, and anything reached through a symbolic
    /// link (a link itself is removed, never what it points to). True when nothing of the copy is left.
    static bool removeImportCopy(const std::filesystem::path& copy);

    /// Empties the inbox of what earlier runs left there (a run killed between a copy and its import), except the
    /// copies this process made and has not removed yet. Symbolic links are removed, never followed. Call it while
    /// no other process of the application can be making copies (the single running instance holds its lock).
    static void removeInboxLeftovers();

    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    void chooserAnswered(std::vector<std::filesystem::path> chosen);
    void finish(std::vector<std::filesystem::path> picked);

    std::vector<std::string> types;
    std::optional<std::vector<std::string>> listedExtensions;
    UIDocumentPickerMode mode;
    bool multiple = true;
    UIDocumentPickerDelegate* delegatePtr = nullptr;
    std::unique_ptr<platform::ui::DocumentChooser> chooser;
    bool chooserShown = false;
};
