#pragma once

#include <windows.h>

class CCmdTarget;

// A message map names a class's handlers in a table that chains to its base
// class's table. Each entry calls its handler through a small thunk, so the
// table needs no casts between member-function types.
typedef LRESULT (*AFX_PMSGTHUNK)(CCmdTarget* pTarget);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;      // 0 ends the table
    UINT nCode;         // notification code, for WM_COMMAND entries
    UINT nID;           // command id, for WM_COMMAND entries
    AFX_PMSGTHUNK pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget
{
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler of a command (WM_COMMAND with nID and nCode) from this
    // object's map chain; FALSE when none handles it.
    virtual BOOL OnCmdMsg(UINT nID, UINT nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The entry for nMessage (and for WM_COMMAND, nID and nCode) in this
    // object's map chain, or NULL.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                                  \
        using TheBaseClass = baseClass;                                                                              \
        static const AFX_MSGMAP_ENTRY s_entries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    { 0, 0, 0, NULL }                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP s_map = { &TheBaseClass::GetThisMessageMap, &s_entries[0] };                              \
    return &s_map;                                                                                                     \
    }

#define ON_COMMAND(id, memberFxn)                                                                                      \
    { WM_COMMAND, 0, static_cast<UINT>(id), [](CCmdTarget* p) -> LRESULT {                                             \
         static_cast<ThisClass*>(p)->memberFxn();                                                                      \
         return 0;                                                                                                     \
     } },

#define ON_WM_PAINT()                                                                                                  \
    { WM_PAINT, 0, 0, [](CCmdTarget* p) -> LRESULT {                                                                   \
         static_cast<ThisClass*>(p)->OnPaint();                                                                        \
         return 0;                                                                                                     \
     } },

#define ON_WM_QUERYDRAGICON()                                                                                          \
    { WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* p) -> LRESULT {                                                           \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(p)->OnQueryDragIcon());                              \
     } },
