// The hooks a stand-in calls around each callback it makes into its client
// from a thread of its own: tests and voyanta-sim set them through the
// stand-in's control header (setDeliveryObserver) to see, hold or write down
// each delivery. Both run on the delivering thread, outside the stand-in's
// own locks; the callback runs between them.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace VoyantaPlatform {

class DeliveryHooks
{
public:
    using Hook = std::function<void(int, int)>;

    void set(Hook before, Hook after)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_before = std::move(before);
        m_after = std::move(after);
    }

    // Calls `deliver` between the hooks; `a` and `b` say what is delivered.
    template <typename Deliver>
    void around(int a, int b, Deliver&& deliver)
    {
        Hook before;
        Hook after;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            before = m_before;
            after = m_after;
        }
        if (before)
            before(a, b);
        deliver();
        if (after)
            after(a, b);
    }

private:
    std::mutex m_mutex;
    Hook m_before;
    Hook m_after;
};

} // namespace VoyantaPlatform
