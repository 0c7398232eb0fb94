#include "contentfile/FieldDeserializer.h"

#include "contentfile/ContentNodeError.h"
#include "engine/Log.h"

namespace qv {

FieldDeserializer::FieldDeserializer(const std::vector<FieldInfo>& fields, void* target,
                                     std::shared_ptr<void> keepAlive)
    : form_(Form::Fields), fields_(&fields), target_(target), keepAlive_(std::move(keepAlive)) {}

FieldDeserializer::FieldDeserializer(std::vector<PropertySetter> setters)
    : form_(Form::Setters), setters_(std::move(setters)) {}

FieldDeserializer::FieldDeserializer(ArrayPtr array) : form_(Form::Array), array_(std::move(array)) {}

void FieldDeserializer::SetField(std::string_view fieldName, const std::any& value) {
    if (form_ == Form::Fields) {
        if (!target_) return;
        for (const FieldInfo& field : *fields_) {
            if (field.name != fieldName) continue;
            if (!field.set(target_, value)) {
                engine::Log::Warning("Content value of type " + std::string(value.type().name()) +
                                     " does not fit field " + field.name + "; the field keeps its value");
            }
            return;
        }
    } else if (form_ == Form::Setters) {
        for (const PropertySetter& setter : setters_) {
            if (setter.GetFieldName() == fieldName) {
                setter.SetField(value);
                return;
            }
        }
    }
}

void FieldDeserializer::SetField(std::string_view fieldName, std::any&& value) {
    if (form_ != Form::Fields) {
        SetField(fieldName, static_cast<const std::any&>(value));
        return;
    }
    if (!target_) return;
    for (const FieldInfo& field : *fields_) {
        if (field.name != fieldName) continue;
        const bool stored = field.take ? field.take(target_, value) : field.set(target_, value);
        if (!stored) {
            engine::Log::Warning("Content value of type " + std::string(value.type().name()) + " does not fit field " +
                                 field.name + "; the field keeps its value");
        }
        return;
    }
}

int FieldDeserializer::SetArrayItem(const std::any& value, int newIndex) {
    if (form_ != Form::Array || !array_) return 0;
    const int at = newIndex == -1 ? index_ : newIndex;
    if (at < 0 || static_cast<std::size_t>(at) >= array_->items.size()) {
        throw ContentNodeError("collection of " + std::to_string(array_->items.size()) +
                               " elements receives a value for slot " + std::to_string(at));
    }
    array_->items[static_cast<std::size_t>(at)] = value;
    return index_;
}

} // namespace qv
