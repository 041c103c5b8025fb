#pragma once

#include "DataExchange.h"
#include "Wnd.h"

// Help contexts of dialogs: this base plus the template's id.
#define HID_BASE_RESOURCE 0x00020000UL
// The command that F1 sends to the main window.
#define ID_HELP 0xE146

// A dialog made from a template in the framework's resource module and run
// modally by DoModal. Its map routes IDOK and IDCANCEL to the virtual OnOK and
// OnCancel; a command that it does not handle goes on to the application.
class CDialog : public CWnd
{
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);

    // The code that ended the dialog, or -1 when its window could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    BOOL OnCmdMsg(UINT nID, UINT nCode) override;
    DWORD GetHelpContext() const override { return HID_BASE_RESOURCE + m_nIDHelp; }

    UINT m_nIDHelp;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    void CenterIfUnplaced() const;
    BOOL PreTranslateMessage(const MSG& msg);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    const BYTE* m_pTemplate = NULL;
    INT_PTR m_nModalResult = -1;
    BOOL m_bModalEnded = FALSE;
};
