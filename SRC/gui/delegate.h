#pragma once

// A callback made of an object pointer and a stub function: the click handler of a button and
// the painter of drawing widgets. Invoking it calls the stub with the object and the arguments.

template<typename Signature> class Delegate;

template<typename R, typename... Args> class Delegate<R(Args...)> {
public:
    typedef R (*Stub)(void* object, Args...);

    void* object;
    Stub stub;

    // The empty callback.
    Delegate() : object(nullptr), stub(&null_stub) {}
    Delegate(void* object, Stub stub) : object(object), stub(stub ? stub : &null_stub) {}

    // Does nothing (and gives R's zero value).
    static R null_stub(void*, Args...) { return R(); }

    // Calls Method on the object, which must be a T.
    template<class T, R (T::*Method)(Args...)> static R member_stub(void* object, Args... args)
    {
        return (static_cast<T*>(object)->*Method)(args...);
    }

    // A delegate bound to a member function: Delegate<void()>::fromMember<Form, &Form::x>(form).
    template<class T, R (T::*Method)(Args...)> static Delegate fromMember(T* object)
    {
        return Delegate(object, &member_stub<T, Method>);
    }

    bool isNull() const { return stub == &null_stub; }

    R operator()(Args... args) const { return stub(object, args...); }
};
