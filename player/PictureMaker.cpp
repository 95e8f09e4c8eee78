#include "player/PictureMaker.h"

#include <functional>
#include <memory>

#include "common/kyv_error.h"
#include "common/kyv_fresh_memory.h"
#include "common/kyv_trace.h"

namespace KYV {

namespace {

// Every byte of the picture written once (it shows black until a frame is copied into it); false
// when the maker was stopped first.
bool write_all(dibsection& picture, const std::function<bool()>& stop) {
    if (!picture.exists()) return true;
    return WriteFreshMemory(picture.pixel_addr(), static_cast<size_t>(picture.rowbytes()) * picture.height(), stop);
}

}  // namespace

PictureMaker::PictureMaker() {
    wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake == nullptr) KYV_THROW(exception, L"can't create picture maker event");
}

PictureMaker::~PictureMaker() {
    Stop();
    CloseHandle(wake);
}

void PictureMaker::Start(VideoFramesCache& into, const Layout& pictures) {
    Stop();
    cache = &into;
    layout = pictures;
    picture_failed = false;
    slots_failed = false;
    {
        std::lock_guard<std::mutex> lock(slots_lock);
        engine = nullptr;
        slots_wanted = 0;
    }
    thread.Start();
    try {
        thread.Create(&PictureMaker::Run, this);
    } catch (...) {
        thread.Stop();
        KYV_THROW(cant_create_thread, L"picture maker thread");
    }
    SetThreadName("player_picture_maker", static_cast<unsigned int>(thread.GetThreadID()));
}

void PictureMaker::Stop() {
    if (!thread.Exists()) return;
    thread.Stop();
    SetEvent(wake);
    thread.Destroy();
}

void PictureMaker::WantPicture(bool wanted) {
    cache->WantSpare(wanted);
    if (wanted) SetEvent(wake);
}

void PictureMaker::WantSlots(KYVDecoderEx& forEngine, size_t count) {
    {
        std::lock_guard<std::mutex> lock(slots_lock);
        if (engine == &forEngine && count <= slots_wanted) return;
        engine = &forEngine;
        slots_wanted = count;
    }
    trace(L"%s%zu\n", kSlotsAskedTrace, count);
    SetEvent(wake);
}

unsigned long PictureMaker::Run(void* maker) {
    static_cast<PictureMaker*>(maker)->Loop();
    return 0;
}

void PictureMaker::Loop() {
    while (thread.IsRunning()) {
        const bool made = MakeSpare();
        MakeSlots();
        // One more spare is wanted only once the loader took this one.
        if (!made && thread.IsRunning()) WaitForSingleObject(wake, INFINITE);
    }
}

bool PictureMaker::MakeSpare() {
    if (layout.width < 1 || layout.height < 1) return false;  // no layout yet: nothing to make
    {
        resource_lock lock(cache->Mutex());
        if (!cache->SpareToMake()) return false;
    }
    auto spare = std::make_unique<PreparedVideoSample>();
    try {
        spare->frame.create32(layout.width, layout.height);
        if (layout.unscaled) spare->unscaled_frame.create32(layout.unscaled_width, layout.unscaled_height);
    } catch (const char*) {
        // No memory: the loader is told and makes its own, as it can.
        picture_failed.store(true, std::memory_order_release);
        cache->Wake();
        return false;
    }
    // A window closing meanwhile waits for the maker: the writing ends within a part.
    const auto stopped = [this] { return !thread.IsRunning(); };
    if (!write_all(spare->frame, stopped) || !write_all(spare->unscaled_frame, stopped)) return false;
    bool awaited = false;
    {
        resource_lock lock(cache->Mutex());
        awaited = cache->AddSpare(std::move(spare));
    }
    trace(L"%s\n", kSpareMadeTrace);
    // Only a loader resting for it is woken: one that rests with nothing to do (paused, its cache
    // full) stays at rest.
    if (awaited) cache->Wake();
    return true;
}

void PictureMaker::MakeSlots() {
    KYVDecoderEx* forEngine = nullptr;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(slots_lock);
        std::swap(forEngine, engine);
        std::swap(count, slots_wanted);
    }
    if (forEngine == nullptr || count == 0) return;
    try {
        // Slots grown all at once can be hundreds of megabytes: a window closing meanwhile waits
        // for the maker, which stops within a part and adds none of them.
        forEngine->ReserveSlots(count, [this] { return !thread.IsRunning(); });
    } catch (const exception&) {
        // No memory for more: the engine decodes on with the slots it has.
        slots_failed.store(true, std::memory_order_release);
    }
    cache->Wake();
}

}  // namespace KYV
