#pragma once

// A doubly linked chain reached through its head pointer alone, so that an empty chain costs one pointer;
// the head's previous link points at the tail, which makes appending constant-time.
template <typename Node, Node* Node::*Next, Node* Node::*Prev>
struct TWorkChain
{
    static Node* Tail(Node* head) { return head ? head->*Prev : nullptr; }

    static void PushFront(Node*& head, Node* node)
    {
        node->*Next = head;
        node->*Prev = head ? head->*Prev : node;
        if (head)
            head->*Prev = node;
        head = node;
    }

    static void PushBack(Node*& head, Node* node)
    {
        if (!head) {
            PushFront(head, node);
            return;
        }
        Node* tail = head->*Prev;
        tail->*Next = node;
        node->*Prev = tail;
        node->*Next = nullptr;
        head->*Prev = node;
    }

    // Inserts behind a node of the chain, or at the front when there is none.
    static void InsertAfter(Node*& head, Node* after, Node* node)
    {
        if (!after) {
            PushFront(head, node);
            return;
        }
        Node* next = after->*Next;
        node->*Prev = after;
        node->*Next = next;
        after->*Next = node;
        if (next)
            next->*Prev = node;
        else
            head->*Prev = node;
    }

    static void Remove(Node*& head, Node* node)
    {
        Node* next = node->*Next;
        Node* prev = node->*Prev;
        if (node == head) {
            head = next;
            if (next)
                next->*Prev = prev;
        } else {
            prev->*Next = next;
            if (next)
                next->*Prev = prev;
            else
                head->*Prev = prev;
        }
        node->*Next = nullptr;
        node->*Prev = nullptr;
    }
};

// A chain with its length. Chain is the nodes' TWorkChain or a type derived from it, which a list member needs
// only declared: a class may then hold lists of nodes whose definitions its users never see.
template <typename Node, typename Chain>
struct TWorkList
{
    Node* head = nullptr;
    int count = 0;

    void PushFront(Node* node) { Chain::PushFront(head, node), ++count; }
    void PushBack(Node* node) { Chain::PushBack(head, node), ++count; }
    void InsertAfter(Node* after, Node* node) { Chain::InsertAfter(head, after, node), ++count; }
    void Remove(Node* node) { Chain::Remove(head, node), --count; }
    Node* Tail() const { return Chain::Tail(head); }
};
