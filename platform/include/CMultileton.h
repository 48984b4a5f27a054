// Host framework: the singleton template app controllers derive from.
#pragma once

template <typename T>
class CMultileton
{
public:
    virtual ~CMultileton() = default;

    // Created on first use, never destroyed by the framework. No lock: the
    // first call comes from the host thread before any platform callback.
    static T* instance()
    {
        if (!m_instance1)
            m_instance1 = new T();
        return m_instance1;
    }

protected:
    CMultileton() = default;

    static T* m_instance1;
};

template <typename T>
T* CMultileton<T>::m_instance1 = nullptr;
