// The binary interface of the Brenn core (the module "brcore.so"), shared by
// the core itself and by the bridge that connects it to the pyx world.
//
// Exports (looked up by name):
//   BrennLoad(out root, flags, 0, 0, 0)
//       Starts the core and stores its root object in *root. The first load
//       creates the root and answers kOk; a later load while the core runs
//       hands out the same root, counts one more load and answers
//       kOkExisting. A null out pointer answers kInvalidArgument.
//   BrennUnload(root)
//       Drops one load. The last one closes every object still open, frees
//       every block still allocated from the core's heap and destroys the
//       root. kOk, or kInvalidArgument for anything but the current root.
//
// Operations of every Brenn object (IBrennObject, in table order):
//   ReadProperty32(id)
//       A 32-bit property: kPropertyObjectKind gives the object's kind
//       (kKindRoot, kKindMessageReceiver, kKindString); others read 0.
//   CreateObject(out object, kind, 0, 0)            [root only]
//       A new object of kKindMessageReceiver or kKindString owned by the
//       root, in *object. Other kinds: kInvalidArgument.
//   FinishCreation()
//       Ends the set-up of a new object. A message receiver must have its
//       kPropertyCallback set first (else kNotInitialized); only finished
//       receivers get messages. A second call answers kOkExisting.
//   Close()
//       Removes the object's handler registrations and destroys it. Waits
//       until messages being delivered to it on other threads have
//       returned. The root is closed only by BrennUnload (no effect here).
//   RegisterMessageHandler(class, priority, root, 0, 0, 0, 0)
//       From now on messages of `class` sent through `root` reach this
//       object's message callback. Handlers are asked in ascending priority,
//       equal priorities in registration order. kAlreadyExists when the
//       object is registered for the class already; kInvalidArgument for a
//       root that is not the core's.
//   UnregisterMessageHandler(class, root)
//       Ends that registration: kOk, or kNotFound.
//   SetTraceLevel(kTraceChannelCore, level, 0)      [root only]
//       The core's own trace output goes to the root's kPropertyCallback
//       (a TraceCallback) for every record at a level up to `level`.
//   NameOperation(out value, name, length, scope)   [root only]
//       Enters a name (NUL-terminated UTF-8 whose UTF-16 length is
//       `length`) in the root's name table and stores its 32-bit atom in
//       *value: kOk for a new name, kOkExisting for a known one. A name that
//       is not valid UTF-8 or does not have `length` UTF-16 units is
//       kInvalidArgument. The bridge passes kNameScopeModule.
//   AllocateMemory(out pointer, size)               [root only]
//       A block of `size` bytes (contents undefined) from the core's heap.
//   FreeMemory(pointer)                             [root only]
//       Gives a block back; null is ignored.
//   ReadPointerProperty(id)
//       A pointer property, or null when it is not set.
//   SetPointerProperty(id, pointer)
//       Sets a pointer property; null clears it. On the root
//       kPropertyServiceLocator holds the pyx service locator (not counted)
//       and kPropertyCallback the TraceCallback; on a message receiver
//       kPropertyCallback holds its MessageCallback and kPropertyReceiver
//       whatever its owner stores there.
//   SendMessage(class, id, sender, context)         [root only]
//       Delivers a message to the handlers registered for `class`, in
//       order, until one answers anything but kNotHandled; that answer is
//       returned (kNotHandled when nobody took it). Environment requests
//       (kMessageClassEnvironment) are sent this way by the core's clients
//       with the string object to expand as context.
//
// Operations of a Brenn string object (IBrennString, after those above):
//   ExportText(first, count, buffer, bufferBytes, codePage, flags)
//       Copies units [first, first + count) of the text (count kRangeAll:
//       to the end) into buffer as UTF-16, without a terminator.
//       kBufferTooSmall when bufferBytes cannot take them.
//   ImportText(position, text, length, codePage, flags)
//       Replaces the text from `position` to its end with `length` units of
//       `text` (0: up to its NUL terminator).
//   MeasureText(out bytes, count, codePage, flags)
//       The bytes ExportText needs for the first `count` units (kRangeAll:
//       the whole text), terminator not included.
//   The three take codePage kCodePageUtf16 and flags kTransferFlags only;
//   anything else is kInvalidArgument.
//
// Results are Brenn results: kOk, kOkExisting and kFalse are successes,
// negative values failures. The bridge translates them to pyx results.
//
// Threads: every operation may be called from any thread. Callbacks are
// called without any lock of the core held, on the thread that sent the
// message or produced the trace record.
#pragma once

#include <cstdint>

namespace brixel {
namespace brenn {

using result_t = int32_t;

// --- results ------------------------------------------------------------------

constexpr result_t kOk = 1;
// Success without a change: the object or name existed already.
constexpr result_t kOkExisting = 2;
constexpr result_t kFalse = 3;
constexpr result_t kOutOfMemory = static_cast<result_t>(0x80000041u);
// A message was not handled by the handler asked.
constexpr result_t kNotHandled = static_cast<result_t>(0x80000042u);
constexpr result_t kBufferTooSmall = static_cast<result_t>(0x80000044u);
constexpr result_t kInvalidArgument = static_cast<result_t>(0x80000046u);
constexpr result_t kNotInitialized = static_cast<result_t>(0x800000C2u);
constexpr result_t kNotFound = static_cast<result_t>(0x800000C5u);
constexpr result_t kNullObject = static_cast<result_t>(0x800000C7u);
constexpr result_t kAlreadyExists = static_cast<result_t>(0x800000D1u);
// Set by the bridge: the core module could not be loaded, or does not
// export BrennLoad.
constexpr result_t kCoreNotLoaded = static_cast<result_t>(0x800001C1u);
constexpr result_t kNoLoadEntry = static_cast<result_t>(0x800001C4u);
constexpr result_t kNameNotFound = static_cast<result_t>(0x8000D002u);

// --- constants ----------------------------------------------------------------

constexpr uint32_t kLoadFlags = 0x00010021u;
constexpr uint32_t kPropertyServiceLocator = 0x20C000E7u;
constexpr uint32_t kPropertyCallback = 0x21F01000u;
constexpr uint32_t kPropertyReceiver = 0x20C01001u;
constexpr uint32_t kPropertyObjectKind = 0x21400080u;

constexpr uint32_t kKindRoot = 1;
constexpr uint32_t kKindMessageReceiver = 9;
constexpr uint32_t kKindString = 100;

constexpr uint32_t kTraceChannelCore = 0x4000u;
constexpr uint32_t kNameScopeModule = 0xFFFFFFF4u;
constexpr uint32_t kHandlerPriority = 1;

constexpr uint32_t kMessageClassEnvironment = 0x7CF3D716u;
constexpr uint32_t kMessageExpandEnvironment1 = 0x4EED86CAu;
constexpr uint32_t kMessageExpandEnvironment2 = 0x7A254E21u;
constexpr uint32_t kMessageExpandEnvironment3 = 0xB0BFA132u;
constexpr uint32_t kMessageExpandEnvironment4 = 0x32E093ACu;

constexpr uint32_t kCodePageUtf16 = 1200;
constexpr uint32_t kRangeAll = 0xFFFFu;
constexpr uint32_t kTransferFlags = 0x10000u;

// Brenn trace levels, lower is more severe.
namespace level {
constexpr uint32_t Fatal = 0;
constexpr uint32_t Critical = 100;
constexpr uint32_t Error = 300;
constexpr uint32_t Warning = 350;
constexpr uint32_t Notice = 400;
constexpr uint32_t Info = 500;
constexpr uint32_t Detail = 700;
constexpr uint32_t Verbose = 800;
constexpr uint32_t Debug = 900;
} // namespace level

// --- objects ------------------------------------------------------------------

class IBrennObject;

// The root's trace output: a NUL-terminated narrow text, an argument that is
// always null, the record's Brenn level.
using TraceCallback = void (*)(const char* text, void* unused, uint32_t level);

// A message for a receiver: the receiver object, the message class and id,
// the sender and context objects (either may be null), two arguments that
// are always null and 0. Answers a Brenn result (kNotHandled passes the
// message on to the next handler).
using MessageCallback = result_t (*)(IBrennObject* object, uint32_t messageClass,
                                     uint32_t messageId, IBrennObject* sender,
                                     IBrennObject* context, void* reserved1, uint32_t reserved2);

// Objects are owned by the core: nobody deletes through this interface.
class IBrennObject
{
public:
    virtual uint32_t ReadProperty32(uint32_t id) = 0;
    virtual result_t CreateObject(IBrennObject** object, uint32_t kind, uint32_t reserved1,
                                  void* reserved2) = 0;
    virtual result_t FinishCreation() = 0;
    virtual void Close() = 0;
    virtual result_t RegisterMessageHandler(uint32_t messageClass, uint32_t priority,
                                            IBrennObject* root, uint32_t reserved1, void* reserved2,
                                            void* reserved3, uint32_t reserved4) = 0;
    virtual result_t UnregisterMessageHandler(uint32_t messageClass, IBrennObject* root) = 0;
    virtual result_t SetTraceLevel(uint32_t channel, uint32_t level, uint32_t reserved) = 0;
    virtual result_t NameOperation(uint32_t* value, const char* name, uint32_t length,
                                   uint32_t scope) = 0;
    virtual result_t AllocateMemory(void** block, uint32_t size) = 0;
    virtual void FreeMemory(void* block) = 0;
    virtual void* ReadPointerProperty(uint32_t id) = 0;
    virtual result_t SetPointerProperty(uint32_t id, void* value) = 0;
    virtual result_t SendMessage(uint32_t messageClass, uint32_t messageId, IBrennObject* sender,
                                 IBrennObject* context) = 0;

protected:
    ~IBrennObject() = default;
};

// An object of kind kKindString.
class IBrennString : public IBrennObject
{
public:
    virtual result_t ExportText(uint32_t first, uint32_t count, char16_t* buffer,
                                uint32_t bufferBytes, uint32_t codePage, uint32_t flags) = 0;
    virtual result_t ImportText(uint32_t position, const char16_t* text, uint32_t length,
                                uint32_t codePage, uint32_t flags) = 0;
    virtual result_t MeasureText(uint32_t* bytes, uint32_t count, uint32_t codePage,
                                 uint32_t flags) = 0;

protected:
    ~IBrennString() = default;
};

// The exports.
using BrennLoadFunction = result_t (*)(IBrennObject** root, uint32_t flags, void* reserved1,
                                       void* reserved2, void* reserved3);
using BrennUnloadFunction = result_t (*)(IBrennObject* root);

} // namespace brenn
} // namespace brixel
