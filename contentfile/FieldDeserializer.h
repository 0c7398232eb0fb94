#pragma once
// Stores the values of data nodes into named fields of one target, through named setters, or into the slots
// of one array.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contentfile/TypeRegistry.h"

namespace qv {

class PropertySetter {
public:
    PropertySetter(std::string fieldName, std::function<void(const std::any&)> setter)
        : fieldName_(std::move(fieldName)), setter_(std::move(setter)) {}
    const std::string& GetFieldName() const { return fieldName_; }
    void SetField(const std::any& value) const {
        if (setter_) setter_(value);
    }

private:
    std::string fieldName_;
    std::function<void(const std::any&)> setter_;
};

class FieldDeserializer {
public:
    // Field form: `target` is where the fields live; `keepAlive` holds it for as long as this deserializer lives.
    FieldDeserializer(const std::vector<FieldInfo>& fields, void* target, std::shared_ptr<void> keepAlive = {});
    // Setter form.
    explicit FieldDeserializer(std::vector<PropertySetter> setters);
    // Array form, current index 0.
    explicit FieldDeserializer(ArrayPtr array);

    // The first field or setter of that name receives the value; no such name: nothing happens. A value that
    // does not fit the field is logged and left out. Array form: nothing happens.
    void SetField(std::string_view fieldName, const std::any& value);
    // The same; the field takes the value over instead of copying it.
    void SetField(std::string_view fieldName, std::any&& value);
    // Array form: stores at newIndex (-1: the current index) and returns the current index, which does not
    // advance. Throws ContentNodeError for a slot outside the array. Other forms: nothing, 0.
    int SetArrayItem(const std::any& value, int newIndex);
    void IncrementIndex() { ++index_; }

    const ArrayPtr& GetArray() const { return array_; }
    int CurrentIndex() const { return index_; }

private:
    enum class Form { Fields, Setters, Array };
    Form form_;
    const std::vector<FieldInfo>* fields_ = nullptr;
    void* target_ = nullptr;
    std::shared_ptr<void> keepAlive_;
    std::vector<PropertySetter> setters_;
    ArrayPtr array_;
    int index_ = 0;
};

} // namespace qv
